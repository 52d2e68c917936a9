/*
 * Keeps two things per name in step: the chord stored in the preferences and, once onKeyDown() has
 * given the name an action, a hot key object grabbing it from the desktop. shortcut() reads the
 * first, registeredShortcut() the second, and they differ when the desktop refuses a chord or no
 * action is set. registerShortcut() carries the stored chord over to the grab.
 */
#include "app/shell/KeyboardShortcuts.h"

#include "app/platform/GlobalHotKey.h"
#include "app/settings/UserDefaults.h"

namespace cadrel::app {

KeyboardShortcuts::KeyboardShortcuts(UserDefaults& defaults, HotKeyFactory makeHotKey, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_makeHotKey(std::move(makeHotKey)) {}

KeyboardShortcuts::~KeyboardShortcuts() = default;

std::optional<QKeySequence> KeyboardShortcuts::shortcut(const QString& name) const {
    const auto text = m_defaults.string(storageKey(name));
    if (!text)
        return std::nullopt;
    // Portable text reads back the same in any interface language; displayText() uses the native
    // form instead. Text that yields no keys counts as no shortcut.
    const QKeySequence sequence = QKeySequence::fromString(*text, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return std::nullopt;
    return sequence;
}

void KeyboardShortcuts::setShortcut(const QString& name, const QKeySequence& shortcut) {
    m_defaults.setString(storageKey(name), shortcut.toString(QKeySequence::PortableText));
    // A name without an action is only stored; onKeyDown() registers it later.
    if (m_hotKeys.contains(name))
        registerShortcut(name);
}

bool KeyboardShortcuts::onKeyDown(const QString& name, std::function<void()> action) {
    // The subscript inserts a null entry for a new name, filled in through this reference. The
    // object then belongs to this one as its parent.
    GlobalHotKey*& hotKey = m_hotKeys[name];
    if (!hotKey) {
        hotKey = m_makeHotKey().release();
        hotKey->setParent(this);
    }
    // Drops the previous action, or a second call for the same name would run both on one press.
    disconnect(hotKey, &GlobalHotKey::activated, this, nullptr);
    connect(hotKey, &GlobalHotKey::activated, this, [action = std::move(action)] { action(); });
    return registerShortcut(name);
}

bool KeyboardShortcuts::registerShortcut(const QString& name) {
    GlobalHotKey* hotKey = m_hotKeys.value(name);
    const auto stored = shortcut(name);
    // Having no stored shortcut counts as success: the old grab is released and the result is
    // true. The name must already have a hot key, which both callers see to.
    const bool registered = stored ? hotKey->setShortcut(*stored) : (hotKey->clearShortcut(), true);
    emit registrationChanged(name);
    return registered;
}

QKeySequence KeyboardShortcuts::registeredShortcut(const QString& name) const {
    const GlobalHotKey* hotKey = m_hotKeys.value(name);
    return hotKey ? hotKey->shortcut() : QKeySequence();
}

QString KeyboardShortcuts::errorString(const QString& name) const {
    const GlobalHotKey* hotKey = m_hotKeys.value(name);
    return hotKey ? hotKey->errorString() : QString();
}

std::optional<QString> KeyboardShortcuts::displayText(const QString& name) const {
    const auto stored = shortcut(name);
    if (!stored)
        return std::nullopt;
    return stored->toString(QKeySequence::NativeText);
}

} // namespace cadrel::app
