#pragma once

#include <QString>

#include <optional>

namespace cadrel::core {

// Where the service client keeps the bearer token between runs. The production store is the
// keyring (KeychainTokenStore); tests hand the client an in-memory double.
class TokenStore {
public:
    // Why a token could not be kept for the next run.
    struct SaveFailure {
        bool noKeyring = false; // no Secret Service at all, as opposed to one that failed
        QString reason;
        bool operator==(const SaveFailure&) const = default;
    };

    virtual ~TokenStore() = default;

    virtual std::optional<QString> loadToken() = 0;
    // Nothing when the token is kept.
    virtual std::optional<SaveFailure> saveToken(const QString& token) = 0;
    virtual void deleteToken() = 0;
};

} // namespace cadrel::core
