#pragma once

#include <functional>

class QObject;
class QProcess;
class QUrl;

namespace cadrel::app {

// Opens one of the application's own addresses (its web pages, the support mail address) with the
// desktop's opener, and tells when nothing could open it. QDesktopServices only says whether the
// opener started: an xdg-open that then finds no browser or mail program leaves the user with
// nothing at all. So xdg-open is run here and its exit watched. In a sandbox, where the desktop
// portal opens links, or without xdg-open, QDesktopServices opens the address as it always did.
class LinkOpener {
public:
    // `failed` runs on the main thread once it is known that nothing opened `url`; not when
    // `context` is gone by then. Gives the process watching xdg-open, which deletes itself when it
    // ends, or none when QDesktopServices opened the address.
    static QProcess* open(const QUrl& url, const QObject* context, std::function<void()> failed);
};

} // namespace cadrel::app
