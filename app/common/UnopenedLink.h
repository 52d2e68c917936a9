#pragma once

class QDialog;
class QUrl;
class QWidget;

namespace cadrel::app {

// An address that the desktop could not open (no web browser or mail program is set up): says so
// over `parent`, with the address selectable so it can be copied. However long the address, the
// box keeps its size: the address wraps at any character and scrolls past a few lines.
class UnopenedLink {
public:
    // The box, open and not modal; it deletes itself when closed. Its message is the label named
    // "message", the address the read-only view named "address".
    static QDialog* show(const QUrl& url, QWidget* parent);
};

} // namespace cadrel::app
