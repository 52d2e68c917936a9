#include "app/settings/OpenRouterKeyStore.h"

#include "core/api/KeychainHelper.h"

#include <qt6keychain/keychain.h>

namespace cadrel::app {

namespace {

using core::KeychainHelper;

void run(QKeychain::Job& job) {
    job.setKey(QString::fromLatin1(KeychainHelper::openRouterKeyAccount));
    KeychainHelper::runJob(job);
}

QString serviceName() {
    return QString::fromLatin1(KeychainHelper::service);
}

} // namespace

std::optional<QString> OpenRouterKeyStore::load() const {
    QKeychain::ReadPasswordJob job(serviceName());
    run(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

QString OpenRouterKeyStore::save(const QString& key) {
    QKeychain::WritePasswordJob job(serviceName());
    job.setTextData(key);
    run(job);
    if (job.error() != QKeychain::NoError)
        return QStringLiteral("Couldn't save the key in the keyring: %1").arg(job.errorString());
    return {};
}

QString OpenRouterKeyStore::remove() {
    QKeychain::DeletePasswordJob job(serviceName());
    run(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        return QStringLiteral("Couldn't remove the key from the keyring: %1").arg(job.errorString());
    return {};
}

} // namespace cadrel::app
