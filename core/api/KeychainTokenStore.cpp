#include "core/api/KeychainTokenStore.h"

#include "core/api/KeychainHelper.h"

namespace cadrel::core {

std::optional<QString> KeychainTokenStore::loadToken() {
    return KeychainHelper::loadToken();
}

std::optional<TokenStore::SaveFailure> KeychainTokenStore::saveToken(const QString& token) {
    return KeychainHelper::saveToken(token);
}

void KeychainTokenStore::deleteToken() {
    KeychainHelper::deleteToken();
}

} // namespace cadrel::core
