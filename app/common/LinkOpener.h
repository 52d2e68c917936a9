#pragma once

#include <functional>

class QObject;
class QProcess;
class QUrl;
class QWidget;

namespace cadrel::app {

// Opens an address with the desktop's opener, and tells when nothing could open it. QDesktopServices only
// says whether the opener started: an xdg-open that then finds no browser or mail program leaves the user
// with nothing at all. So xdg-open is run here and its exit watched. In a sandbox, where the desktop portal
// opens links, or without xdg-open, QDesktopServices opens the address as it always did.
class LinkOpener {
public:
    // `failed` runs on the main thread once it is known that nothing opened `url`; not when
    // `context` is gone by then. Gives the process watching xdg-open, which deletes itself when it
    // ends, or none when QDesktopServices opened the address.
    static QProcess* open(const QUrl& url, const QObject* context, std::function<void()> failed);
    // Opens `url` and, when nothing could, says so over `from`'s window with the address to copy
    // (UnopenedLink). Callers check first that `url` is one they may hand to the desktop.
    static void openOrTell(const QUrl& url, QWidget* from);
};

} // namespace cadrel::app
