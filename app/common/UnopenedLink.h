#pragma once

#include <QString>

class QMessageBox;
class QUrl;
class QWidget;

namespace cadrel::app {

// An address that the desktop could not open (no web browser or mail
// program is set up): says so over `parent`, with the address selectable so it can be copied.
class UnopenedLink {
public:
    // The box, open and not modal; it deletes itself when closed.
    static QMessageBox* show(const QUrl& url, QWidget* parent);
    static QString text(const QUrl& url);
};

} // namespace cadrel::app
