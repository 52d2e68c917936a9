/*
 * Passes requests from the settings side to the shell's own objects. Only changing the shortcut
 * has logic of its own: it tries the chord and rolls back on refusal.
 */
#include "app/shell/ShellSettingsHooks.h"

#include "app/common/LinkOpener.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/platform/GlobalHotKey.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/SignOutQuestion.h"

namespace cadrel::app {

QKeySequence ShellSettingsHooks::quickPanelShortcut() const {
    return m_shortcuts.shortcut(KeyboardShortcuts::quickPanel).value_or(GlobalHotKey::defaultShortcut());
}

QString ShellSettingsHooks::setQuickPanelShortcut(const QKeySequence& chord) {
    const QString name = KeyboardShortcuts::quickPanel;
    // Read before the change, as the rollback needs it. If no chord was stored this is the
    // default, which a rollback then stores explicitly.
    const QKeySequence previous = quickPanelShortcut();
    m_shortcuts.setShortcut(name, chord);
    // Copied before the rollback, so the message returned is about the refused chord.
    const QString error = m_shortcuts.errorString(name);
    if (m_shortcuts.registeredShortcut(name) == chord || error.isEmpty())
        return {};
    m_shortcuts.setShortcut(name, previous);
    return QStringLiteral("Couldn't use %1 as the Quick Panel shortcut: %2")
        .arg(chord.toString(QKeySequence::NativeText), error);
}

void ShellSettingsHooks::clearImageCache() {
    m_images.clearCache();
}

void ShellSettingsHooks::openLink(const QUrl& url, QWidget* from) {
    LinkOpener::openOrTell(url, from);
}

void ShellSettingsHooks::beforeSignOut(std::function<void()> go) {
    SignOutQuestion::askThen(m_store, m_playground, std::move(go));
}

} // namespace cadrel::app
