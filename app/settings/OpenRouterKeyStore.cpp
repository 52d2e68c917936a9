/*
 * Loads, saves and removes the OpenRouter key through KeychainHelper, turning a failed save or
 * removal into text for the user. Loading gives only a value or nothing, with no reason.
 */
#include "app/settings/OpenRouterKeyStore.h"

#include "core/api/KeychainHelper.h"

#include <qt6keychain/keychain.h>

namespace cadrel::app {

namespace {

using core::KeychainHelper;

// Jobs live on the heap: one the keyring never answers frees itself after the time-out.
QKeychain::DeletePasswordJob* newDeleteJob() {
    auto* job = new QKeychain::DeletePasswordJob(KeychainHelper::serviceName(std::nullopt));
    job->setKey(QString::fromLatin1(KeychainHelper::openRouterKeyAccount));
    return job;
}

} // namespace

std::optional<QString> OpenRouterKeyStore::load() const {
    return KeychainHelper::loadOpenRouterKey();
}

QString OpenRouterKeyStore::save(const QString& key) {
    if (const auto failure = KeychainHelper::saveOpenRouterKey(key))
        return QStringLiteral("Couldn't save the key in the keyring: %1").arg(failure->reason);
    return {};
}

QString OpenRouterKeyStore::remove() {
    // Each call makes a new job and does not keep the pointer, since a job frees itself and may be
    // gone afterwards.
    if (const auto failure = KeychainHelper::runJob(newDeleteJob()))
        return QStringLiteral("Couldn't remove the key from the keyring: %1").arg(failure->reason);
    return {};
}

} // namespace cadrel::app
