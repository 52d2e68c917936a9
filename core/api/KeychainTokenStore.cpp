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

QCoro::Task<std::optional<TokenStore::SaveFailure>> KeychainTokenStore::saveTokenLater(QString token) {
    return KeychainHelper::saveTokenLater(std::move(token));
}

QCoro::Task<std::optional<TokenStore::SaveFailure>> KeychainTokenStore::deleteTokenLater() {
    // A locked keyring whose unlock was cancelled answers the removal as done and keeps the item:
    // only the item's absence is taken as done.
    if (std::optional<SaveFailure> failure = co_await KeychainHelper::deleteTokenLater())
        co_return failure;
    co_return co_await KeychainHelper::confirmTokenGone();
}

} // namespace cadrel::core
