#include "app/shell/MenuBarRootModel.h"

#include "app/common/AppNotifications.h"
#include "app/settings/AppSettings.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/QuickPanelController.h"
#include "app/shell/ShellActions.h"
#include "app/shell/WindowCoordinator.h"
#include "core/api/AuthService.h"
#include "core/api/NotificationCenter.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"

namespace cadrel::app {

MenuBarRootModel::MenuBarRootModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    auto notify = [this] { emit changed(); };
    connect(m_services.auth, &core::AuthService::isLoadingChanged, this, notify);
    connect(m_services.auth, &core::AuthService::isAuthenticatedChanged, this, notify);
    connect(m_services.sync, &core::SyncCoordinator::isPullingChanged, this, notify);
    connect(m_services.sync, &core::SyncCoordinator::lastErrorChanged, this, notify);
    connect(m_services.sync->store(), &core::LibraryStore::changed, this, notify);
    if (m_services.settings) {
        connect(m_services.settings, &AppSettings::showRecentsOnEmptyChanged, this, notify);
        connect(m_services.settings, &AppSettings::appearanceModeChanged, this, notify);
    }
    if (m_services.shortcuts)
        connect(m_services.shortcuts, &KeyboardShortcuts::registrationChanged, this, notify);
}

QList<MenuBarTexts::Prompt> MenuBarRootModel::livePrompts() const {
    QList<MenuBarTexts::Prompt> prompts;
    for (const core::CachedPromptPtr& prompt : m_services.sync->store()->allPrompts()) {
        if (prompt->archived())
            continue;
        prompts.append({prompt->id(), prompt->title(), prompt->promptText(), prompt->outputType(),
                        prompt->localModifiedAt(), prompt->lastUsedAt()});
    }
    return prompts;
}

QString MenuBarRootModel::statusText() const {
    MenuBarTexts::Status status;
    status.authLoading = m_services.auth->isLoading();
    status.authenticated = m_services.auth->isAuthenticated();
    status.pulling = m_services.sync->isPulling();
    status.hasSyncError = !m_services.sync->lastError().isNull();
    status.promptCount = livePrompts().size();
    return MenuBarTexts::statusText(status);
}

QList<MenuBarTexts::Prompt> MenuBarRootModel::recentPrompts() const {
    const bool showRecents = !m_services.settings || m_services.settings->showRecentsOnEmpty();
    if (!m_services.auth->isAuthenticated() || !showRecents)
        return {};
    return MenuBarTexts::recentPrompts(livePrompts(), true, showRecents);
}

QString MenuBarRootModel::quickPanelHint() const {
    const auto stored = m_services.shortcuts
                            ? m_services.shortcuts->displayText(KeyboardShortcuts::quickPanel)
                            : std::nullopt;
    return stored.value_or(QStringLiteral("Ctrl+Shift+Space"));
}

AppearanceMode MenuBarRootModel::appearanceMode() const {
    return m_services.settings ? m_services.settings->appearanceMode() : AppearanceMode::system;
}

void MenuBarRootModel::openSpotlight() {
    if (m_services.quickPanel->isVisible())
        m_services.quickPanel->hide();
    else
        m_services.quickPanel->show();
}

void MenuBarRootModel::showLibrary() {
    m_services.windowCoordinator->showMainWindow();
}

void MenuBarRootModel::newPrompt() {
    m_services.windowCoordinator->showMainWindow();
    AppNotifications::post(AppNotification::quickPanelRequestNewPrompt);
}

void MenuBarRootModel::openPreferences() {
    m_services.windowCoordinator->openSettings();
}

void MenuBarRootModel::showAbout() {
    if (m_services.showAbout)
        m_services.showAbout();
}

void MenuBarRootModel::quit() {
    if (m_services.quit)
        m_services.quit();
}

void MenuBarRootModel::setAppearanceMode(AppearanceMode mode) {
    if (m_services.settings)
        m_services.settings->setAppearanceMode(mode);
}

void MenuBarRootModel::openOrCopy(qint64 promptId, bool altHeld) {
    if (altHeld)
        m_services.windowCoordinator->openPromptDetail(promptId);
    else
        copyPrompt(promptId);
}

void MenuBarRootModel::copyPrompt(qint64 promptId) {
    core::LibraryStore* store = m_services.sync->store();
    const core::CachedPromptPtr prompt = store->prompt(promptId);
    if (!prompt)
        return;
    const QString text = prompt->promptText();
    try {
        store->touchLastUsed(promptId, QDateTime::currentDateTimeUtc());
    } catch (...) {
        // The text is on its way to the clipboard all the same.
    }
    ShellActions::copyPromptText(m_services.sync->api(), promptId, text);
}

} // namespace cadrel::app
