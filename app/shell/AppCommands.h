#pragma once

#include "app/common/FocusedActions.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QAction;
class QMenuBar;
class QWidget;

namespace cadrel::app {

class FocusedValues;
class UpdateController;
class WindowOpener;

// What the menu commands work with; the root fills it and all of it outlives the commands.
struct AppCommandsServices {
    FocusedValues& focused;
    UpdateController& updates;
    WindowOpener& windows;
    std::function<void()> toggleQuickPanel;
    std::function<void()> showKeyboardShortcuts;
    // Hands the address to the desktop; `failed` runs when nothing could open it.
    std::function<void(const QUrl&, std::function<void()> failed)> openUrl;
    std::function<void()> showAbout;
    std::function<void()> quit;
};

// The application's menu commands. One set of actions is shared by the menu bars of all main
// windows, so each key sequence is registered exactly once. Items acting on the library window or
// its selected prompt read the key window's focused records; titles and enabled states are
// refreshed whenever those records change.
class AppCommands : public QObject {
    Q_OBJECT
public:
    using Dependencies = AppCommandsServices;

    static inline const QUrl documentationUrl{QStringLiteral("https://cadrel.app/docs")};
    static inline const QUrl supportUrl{QStringLiteral("mailto:support@cadrel.app")};
    static inline const QKeySequence quickPanelSequence{QStringLiteral("Ctrl+Shift+Space")};

    explicit AppCommands(Dependencies dependencies, QObject* parent = nullptr);

    // Builds the menus into a main window's menu bar.
    void populate(QMenuBar* menuBar) const;
    // Gives a main window the keys the Keyboard Shortcuts window lists beside the menus' own.
    void installKeys(QWidget* window) const;

    // When the global hot key already answers the Quick Panel chord, the menu only shows it, so
    // that one press toggles the panel once.
    void setGlobalQuickPanelChord(const QKeySequence& chord);

    // The action with the given menu title (without the shortcut text), for tests and toolbars.
    QAction* action(const QString& title) const;
    QList<QAction*> actions() const { return m_all; }
    // The actions behind the listed keys that no menu item shows.
    QList<QAction*> keyActions() const { return m_keyOnly; }

    // Recomputes enabled states and toggle titles from the key window's records.
    void refresh();

private:
    QAction* add(const QString& title, const QKeySequence& shortcut, std::function<void()> run);
    QAction* separator();
    QAction* addKey(const QKeySequence& keys, std::function<void()> run);
    std::function<void()> libraryAction(FocusedAction LibraryWindowActions::*member);
    std::function<void()> promptAction(FocusedAction FocusedPromptActions::*member);
    // Items enabled only while the key window publishes the record they act on.
    QAction* addLibraryItem(const QString& title, const QKeySequence& shortcut,
                            FocusedAction LibraryWindowActions::*member);
    QAction* addPromptItem(const QString& title, const QKeySequence& shortcut,
                           FocusedAction FocusedPromptActions::*member);
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildPromptMenu();
    void buildWindowMenu();
    void buildHelpMenu();
    void buildListedKeys();

    Dependencies m_deps;
    QList<QAction*> m_all;
    QList<QAction*> m_keyOnly;
    QList<QAction*> m_libraryDependent;
    QList<QAction*> m_promptDependent;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_favorite = nullptr;
    QAction* m_pin = nullptr;
    QAction* m_archive = nullptr;
    QAction* m_quickPanel = nullptr;

    struct MenuPlan {
        QString title;
        QList<QAction*> items;
    };
    QList<MenuPlan> m_menus;
};

} // namespace cadrel::app
