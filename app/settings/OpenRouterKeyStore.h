#pragma once

#include <QString>

#include <optional>

namespace cadrel::app {

// The user's OpenRouter key in the keyring (service "com.cadrel", account "openrouter_api_key").
// Every call checks its keyring job: a write replaces the item in place (the old key stays until
// the new one is stored), and a failure leaves the keyring as it was and says why.
class OpenRouterKeyStore {
public:
    virtual ~OpenRouterKeyStore() = default;

    virtual std::optional<QString> load() const;
    // The error text, empty on success.
    virtual QString save(const QString& key);
    // The error text, empty on success; removing an absent key succeeds.
    virtual QString remove();

    // The key as typed, without surrounding spaces, tabs or line breaks (a line break would
    // end up inside the Authorization header).
    static QString trimmed(const QString& typed) { return typed.trimmed(); }
};

} // namespace cadrel::app
