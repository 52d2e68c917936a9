#include "app/settings/OpenRouterKeyStore.h"

#include "core/api/KeychainHelper.h"

#include <qt6keychain/keychain.h>

namespace cadrel::app {

namespace {

using core::KeychainHelper;

QString serviceName() {
    return QString::fromLatin1(KeychainHelper::service);
}

// Jobs live on the heap: one the keyring never answers frees itself after the time-out.
template <typename Job>
Job* newJob() {
    auto* job = new Job(serviceName());
    job->setKey(QString::fromLatin1(KeychainHelper::openRouterKeyAccount));
    return job;
}

} // namespace

std::optional<QString> OpenRouterKeyStore::load() const {
    auto* job = newJob<QKeychain::ReadPasswordJob>();
    QString text;
    if (KeychainHelper::runJob(job, [job, &text] { text = job->textData(); }))
        return std::nullopt;
    return text;
}

QString OpenRouterKeyStore::save(const QString& key) {
    auto* job = newJob<QKeychain::WritePasswordJob>();
    job->setTextData(key);
    if (const auto failure = KeychainHelper::runJob(job))
        return QStringLiteral("Couldn't save the key in the keyring: %1").arg(failure->reason);
    return {};
}

QString OpenRouterKeyStore::remove() {
    if (const auto failure = KeychainHelper::runJob(newJob<QKeychain::DeletePasswordJob>()))
        return QStringLiteral("Couldn't remove the key from the keyring: %1").arg(failure->reason);
    return {};
}

} // namespace cadrel::app
