#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace cadrel::app {

class GlobalHotKey;
class UserDefaults;

// The keyboard-shortcut registrar: keeps each named global shortcut in the preferences under
// "KeyboardShortcuts_" + name, registers it with the desktop, and runs the name's action on key-down.
// The Settings pane records new shortcuts through setShortcut().
class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    using HotKeyFactory = std::function<std::unique_ptr<GlobalHotKey>()>;

    static inline const QString quickPanel = QStringLiteral("quickPanel");
    static QString storageKey(const QString& name) { return QStringLiteral("KeyboardShortcuts_") + name; }

    // `defaults` must outlive this object; `makeHotKey` makes one desktop grab per name.
    KeyboardShortcuts(UserDefaults& defaults, HotKeyFactory makeHotKey, QObject* parent = nullptr);
    ~KeyboardShortcuts() override;

    std::optional<QKeySequence> shortcut(const QString& name) const;
    // Stores the shortcut and, when the name has an action, registers it in place of the old one.
    void setShortcut(const QString& name, const QKeySequence& shortcut);
    // Runs `action` on each press of the name's shortcut. Returns whether the desktop accepted it.
    bool onKeyDown(const QString& name, std::function<void()> action);

    // The chord the desktop currently delivers for the name; empty when none is registered.
    QKeySequence registeredShortcut(const QString& name) const;
    QString errorString(const QString& name) const;

    // Readable text of a stored shortcut ("Ctrl+Shift+Space"), or nothing.
    std::optional<QString> displayText(const QString& name) const;

signals:
    void registrationChanged(const QString& name);

private:
    bool registerShortcut(const QString& name);

    UserDefaults& m_defaults;
    HotKeyFactory m_makeHotKey;
    QHash<QString, GlobalHotKey*> m_hotKeys;
};

} // namespace cadrel::app
