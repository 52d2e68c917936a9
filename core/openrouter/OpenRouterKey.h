#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace cadrel::core {

// The user's OpenRouter API key, read from the keyring once and then held in memory. Saving and
// removing go through here so every holder sees the change; refresh() re-reads the keyring when
// something else (the settings window) changed it.
class OpenRouterKey : public QObject {
    Q_OBJECT

public:
    // The keyring by default; tests give their own.
    struct Backend {
        std::function<std::optional<QString>()> load;
        std::function<void(const QString&)> save;
        std::function<void()> remove;
    };
    static Backend keyringBackend();

    explicit OpenRouterKey(Backend backend = keyringBackend(), QObject* parent = nullptr);

    // "" when no key is stored. The first call reads the keyring, which waits for its answer.
    QString key();
    // The key as read before, without reading the keyring: none until something read it.
    const std::optional<QString>& knownKey() const { return m_key; }
    void save(const QString& key);
    void remove();
    void refresh();

signals:
    void changed();

private:
    void set(const QString& key);

    Backend m_backend;
    std::optional<QString> m_key;
};

} // namespace cadrel::core
