#pragma once

#include "app/shell/RootServices.h"

#include <QObject>
#include <QPointer>

class QSystemTrayIcon;

namespace cadrel::theme {
class ThemeController;
}

namespace cadrel::app {

class AppCommands;
class FocusedValues;
class MainWindow;
class MenuBarRootModel;
class MenuBarRootView;
class InstanceReply;
class QuitSignals;
class SettingsWindow;
struct InstanceRequest;

// The application object: owns the service graph, the menus shared by the main windows, the theme
// and the tray icon with its window, opens windows for the coordinator and answers requests that
// other starts of the program hand over (links, saving the selection).
class CadrelMacApp : public QObject {
    Q_OBJECT
public:
    explicit CadrelMacApp(RootServices::Options options = {}, QObject* parent = nullptr);
    ~CadrelMacApp() override;

    RootServices* services() const { return m_services; }
    FocusedValues* focusedValues() const { return m_focused; }
    AppCommands* commands() const { return m_commands; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    MenuBarRootModel* menuBarModel() const { return m_menuBarModel; }

    // Opens the first main window and the tray icon.
    void start();
    MainWindow* openMainWindow();
    void openPromptDetail(qint64 promptId);
    void toggleMenuBarWindow();
    // The one Settings window: opened, or brought forward when it is open.
    void openSettings();

    // A request of this start (from its own command line) or handed over by a later start, whose
    // `reply` learns whether a selection was saved.
    void handleRequest(const InstanceRequest& request, InstanceReply* reply = nullptr);

    // Tells the user something that happened away from any window (a tray notification).
    void notifyUser(const QString& title, const QString& message);

    // "Quit Cadrel": ends the application once no prompt form holds typed text the user kept.
    static void quitUnlessKeptEditing();
    // From now on SIGTERM, SIGINT and SIGHUP end the application as Quit does (quitForSignal).
    void quitOnSignals();
    // Quit for a signal: nobody may be there to answer a question, so none is asked; text typed and
    // not saved goes as at a Quit answered "Discard". A signal while the quit already waits (for an
    // emptying or the keyring) changes nothing: those waits are what keeps the sign-out whole.
    void quitForSignal(int signal);

private:
    void installOpenWindowAction();
    void setUpTray();
    // Shows or hides the tray icon as the "Show menu bar item" preference says.
    void followMenuBarItemSetting();
    void activateApplication();
    void showAbout();

    RootServices* m_services;
    FocusedValues* m_focused;
    AppCommands* m_commands;
    theme::ThemeController* m_theme;
    QSystemTrayIcon* m_tray = nullptr;
    MenuBarRootModel* m_menuBarModel = nullptr;
    QPointer<MenuBarRootView> m_menuBarWindow;
    QPointer<SettingsWindow> m_settingsWindow;
    QuitSignals* m_quitSignals = nullptr;
    bool m_quitting = false;
};

} // namespace cadrel::app
