#pragma once

#include <QString>

class QWidget;

namespace cadrel::app {

// The application's top-level windows by the group each belongs to, as tagged when the window is
// made: the one way code finds the library window (to place a new window over it, to keep a notice
// above it, to bring it forward), whatever the window's object name or class.
class AppWindows {
public:
    static inline const QString mainWindowId = QStringLiteral("main");
    static inline const QString promptDetailWindowId = QStringLiteral("promptDetail");

    // Tags a top-level window with the identifier of the window group it belongs to.
    static void mark(QWidget* window, const QString& identifier);
    static QString identifier(const QWidget* window);

    // The first visible main window in the application's window order other than `exclude`, or
    // nothing.
    static QWidget* visibleMainWindow(const QWidget* exclude = nullptr);
    // The first main window in that order, shown or hidden (the tray may have hidden it), or nothing.
    static QWidget* mainWindow();
};

} // namespace cadrel::app
