#pragma once

#include "core/api/TokenStore.h"

namespace cadrel::core {

// The token kept in the keyring's token item (KeychainHelper).
class KeychainTokenStore : public TokenStore {
public:
    std::optional<QString> loadToken() override;
    QCoro::Task<Loaded> loadTokenLater() override;
    std::optional<SaveFailure> saveToken(const QString& token) override;
    void deleteToken() override;
    QCoro::Task<std::optional<SaveFailure>> saveTokenLater(QString token) override;
    QCoro::Task<std::optional<SaveFailure>> deleteTokenLater() override;
};

} // namespace cadrel::core
