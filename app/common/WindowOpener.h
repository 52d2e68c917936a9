#pragma once

#include <QObject>

namespace cadrel::app {

// Opens the application's windows for code that has none of its own or must not know who owns
// them (a feature asking for a prompt's window, the settings, the main window). The application's
// opener is the shell's window coordinator.
class WindowOpener : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The prompt's own detail window (brought forward when open).
    virtual void openPromptDetail(qint64 id) = 0;
    // The library window, opened when none is visible.
    virtual void showMainWindow() = 0;
    virtual void openSettings() = 0;
};

} // namespace cadrel::app
