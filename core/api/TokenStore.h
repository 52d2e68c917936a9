#pragma once

#include <QString>

#include <optional>

namespace cadrel::core {

// Where the service client keeps the bearer token between runs. The production store is the
// keyring (KeychainTokenStore); tests hand the client an in-memory double.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    virtual std::optional<QString> loadToken() = 0;
    virtual void saveToken(const QString& token) = 0;
    virtual void deleteToken() = 0;
};

} // namespace cadrel::core
