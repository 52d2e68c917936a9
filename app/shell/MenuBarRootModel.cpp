/*
 * Gathers what the tray menu shows from the sign-in, sync, index, settings and shortcut services,
 * and passes the menu's choices on to them. Nothing is cached: a change in a service is relayed as
 * one bare changed() signal, and the view then asks for its texts again. Prompts are listed
 * without their text first, which is added just for the few recents on show.
 */
#include "app/shell/MenuBarRootModel.h"

#include "app/common/AppNotifications.h"
#include "app/common/LibraryIndex.h"
#include "app/common/PromptCopier.h"
#include "app/common/WindowOpener.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/settings/AppSettings.h"
#include "app/shell/KeyboardShortcuts.h"
#include "core/api/AuthService.h"
#include "core/sync/SyncEngine.h"

namespace cadrel::app {

MenuBarRootModel::MenuBarRootModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    // One handler serves all the sources because changed() does not say what changed; a reader has
    // to fetch everything again. A new value read by the getters below needs its own connection
    // here, or the menu goes stale.
    auto notify = [this] { emit changed(); };
    connect(&m_services.auth, &core::AuthService::isLoadingChanged, this, notify);
    connect(&m_services.auth, &core::AuthService::isAuthenticatedChanged, this, notify);
    connect(&m_services.sync, &core::SyncEngine::isPullingChanged, this, notify);
    connect(&m_services.sync, &core::SyncEngine::lastErrorChanged, this, notify);
    connect(&m_services.sync, &core::SyncEngine::isOfflineChanged, this, notify);
    connect(&m_services.index, &LibraryIndex::promptsChanged, this, notify);
    connect(&m_services.settings, &AppSettings::showRecentsOnEmptyChanged, this, notify);
    connect(&m_services.settings, &AppSettings::appearanceModeChanged, this, notify);
    connect(&m_services.shortcuts, &KeyboardShortcuts::registrationChanged, this, notify);
}

QList<MenuBarTexts::Prompt> MenuBarRootModel::livePrompts() const {
    QList<MenuBarTexts::Prompt> prompts;
    for (const core::CachedPromptPtr& prompt : m_services.index.allPrompts()) {
        if (prompt->archived())
            continue;
        // Without bodies: the few recents shown get theirs (recentPrompts), the rest stay unread.
        prompts.append({prompt->id(), prompt->title(), QString(), prompt->outputType(),
                        prompt->localModifiedAt(), prompt->lastUsedAt()});
    }
    return prompts;
}

QString MenuBarRootModel::statusText() const {
    MenuBarTexts::Status status;
    status.authLoading = m_services.auth.isLoading();
    status.authenticated = m_services.auth.isAuthenticated();
    status.pulling = m_services.sync.isPulling();
    // Tests for null, not empty: an error that is an empty but non-null string still counts as
    // one.
    status.hasSyncError = !m_services.sync.lastError().isNull();
    status.offline = m_services.sync.isOffline();
    // Counts through livePrompts(), so archived prompts are left out: ten in the index with three
    // archived gives 7.
    status.promptCount = livePrompts().size();
    return MenuBarTexts::statusText(status);
}

QList<MenuBarTexts::Prompt> MenuBarRootModel::recentPrompts() const {
    const bool showRecents = m_services.settings.showRecentsOnEmpty();
    if (!m_services.auth.isAuthenticated() || !showRecents)
        return {};
    // The sign-in argument is a plain true because the check above has already returned for a
    // signed-out user.
    QList<MenuBarTexts::Prompt> recents = MenuBarTexts::recentPrompts(livePrompts(), true, showRecents);
    // Matches each recent to its index entry by id to fetch the text. With five recents among a
    // thousand prompts, only five texts are read here; a recent whose id is not found keeps the
    // text it had.
    for (MenuBarTexts::Prompt& recent : recents) {
        for (const core::CachedPromptPtr& prompt : m_services.index.allPrompts()) {
            if (prompt->id() == recent.id) {
                recent.promptText = prompt->promptText();
                break;
            }
        }
    }
    return recents;
}

QString MenuBarRootModel::quickPanelHint() const {
    // The fixed text is used only when no value comes back; an empty one is passed on, and the
    // view then adds no hint label.
    const auto stored = m_services.shortcuts.displayText(KeyboardShortcuts::quickPanel);
    return stored.value_or(QStringLiteral("Ctrl+Shift+Space"));
}

AppearanceMode MenuBarRootModel::appearanceMode() const {
    return m_services.settings.appearanceMode();
}

void MenuBarRootModel::openSpotlight() {
    if (m_services.quickPanel.isVisible())
        m_services.quickPanel.hide();
    else
        m_services.quickPanel.show();
}

void MenuBarRootModel::showLibrary() {
    m_services.windows.showMainWindow();
}

void MenuBarRootModel::newPrompt() {
    // The window is asked for before the request is posted, since the post names no receiver and
    // does not open a window itself.
    m_services.windows.showMainWindow();
    AppNotifications::post(AppNotification::quickPanelRequestNewPrompt);
}

void MenuBarRootModel::openPreferences() {
    m_services.windows.openSettings();
}

void MenuBarRootModel::showAbout() {
    // Calling an empty std::function throws, so an action the root left unset is skipped; quit()
    // does the same.
    if (m_services.showAbout)
        m_services.showAbout();
}

void MenuBarRootModel::quit() {
    if (m_services.quit)
        m_services.quit();
}

// Emits nothing itself: the settings' appearanceModeChanged signal, connected in the constructor,
// is what leads to changed().
void MenuBarRootModel::setAppearanceMode(AppearanceMode mode) {
    m_services.settings.setAppearanceMode(mode);
}

void MenuBarRootModel::openOrCopy(qint64 promptId, bool altHeld) {
    if (altHeld)
        m_services.windows.openPromptDetail(promptId);
    else
        copyPrompt(promptId);
}

// A copy from the tray is a use of the prompt: it moves up the recents.
void MenuBarRootModel::copyPrompt(qint64 promptId) {
    m_services.copier.copy(promptId);
}

} // namespace cadrel::app
