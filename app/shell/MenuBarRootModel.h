#pragma once

#include "app/settings/AppearanceMode.h"
#include "app/shell/MenuBarTexts.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace cadrel::core {
class AuthService;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class KeyboardShortcuts;
class LibraryIndex;
class PromptCopier;
class QuickPanelController;
class WindowOpener;

// What the tray window works with; the root fills it and all of it outlives the tray.
struct MenuBarServices {
    core::AuthService& auth;
    core::SyncEngine& sync;
    // The live prompts and their recents.
    LibraryIndex& index;
    PromptCopier& copier;
    QuickPanelController& quickPanel;
    WindowOpener& windows;
    AppSettings& settings;
    KeyboardShortcuts& shortcuts;
    std::function<void()> showAbout;
    std::function<void()> quit;
};

// The tray window's state and actions. It keeps nothing of its own: every text is derived from
// the services when asked, and changed() tells the view when any of what it reads changed.
class MenuBarRootModel : public QObject {
    Q_OBJECT
public:
    using Services = MenuBarServices;

    static inline const QString recentTooltip = QStringLiteral("Click to copy \u00B7 Alt-click to open");

    explicit MenuBarRootModel(Services services, QObject* parent = nullptr);

    // Live prompts that are not archived, newest change first.
    QList<MenuBarTexts::Prompt> livePrompts() const;
    QString statusText() const;
    QList<MenuBarTexts::Prompt> recentPrompts() const;
    QString quickPanelHint() const;
    AppearanceMode appearanceMode() const;

    void openSpotlight();
    void showLibrary();
    void newPrompt();
    void openPreferences();
    void showAbout();
    void quit();
    void setAppearanceMode(AppearanceMode mode);

    // A plain click copies the prompt; with Alt held it opens the prompt's own window instead.
    void openOrCopy(qint64 promptId, bool altHeld);
    void copyPrompt(qint64 promptId);

signals:
    void changed();

private:
    Services m_services;
};

} // namespace cadrel::app
