#include "core/api/KeychainTokenStore.h"

#include "core/api/KeychainHelper.h"

namespace cadrel::core {

std::optional<QString> KeychainTokenStore::loadToken() {
    return KeychainHelper::loadToken();
}

QCoro::Task<TokenStore::Loaded> KeychainTokenStore::loadTokenLater() {
    KeychainHelper::Read read = co_await KeychainHelper::loadTokenLater();
    co_return Loaded{std::move(read.value), std::move(read.failure)};
}

std::optional<TokenStore::SaveFailure> KeychainTokenStore::saveToken(const QString& token) {
    return KeychainHelper::saveToken(token);
}

void KeychainTokenStore::deleteToken() {
    KeychainHelper::deleteToken();
}

} // namespace cadrel::core
