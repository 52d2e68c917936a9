#include "core/api/KeychainHelper.h"

#include "core/api/BundleInfo.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace cadrel::core {

// Items of an older keyring layout have no counterpart here: the only store is the Secret
// Service, so there is nothing to look up or move besides the items below.

void KeychainHelper::runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
}

std::optional<QString> KeychainHelper::accessGroupFrom(const std::optional<QString>& infoValue) {
    if (!infoValue || infoValue->isEmpty() || infoValue->startsWith(QStringLiteral("$(")))
        return std::nullopt;
    return infoValue;
}

std::optional<QString> KeychainHelper::sharedAccessGroup() {
    static const std::optional<QString> group =
        accessGroupFrom(BundleInfo::value(BundleInfo::sharedAccessGroupKey));
    return group;
}

QString KeychainHelper::serviceName(const std::optional<QString>& accessGroup) {
    const QString base = QString::fromLatin1(service);
    return accessGroup ? base + QLatin1Char('/') + *accessGroup : base;
}

// Writing an item with the same service and account replaces it in one step, so the old secret
// stays in place until the new one is stored.
void KeychainHelper::save(const QString& value, const QString& account, const std::optional<QString>& group) {
    QKeychain::WritePasswordJob job(serviceName(group));
    job.setKey(account);
    job.setTextData(value);
    runJob(job);
}

std::optional<QString> KeychainHelper::read(const QString& account, const std::optional<QString>& group) {
    QKeychain::ReadPasswordJob job(serviceName(group));
    job.setKey(account);
    runJob(job);
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

void KeychainHelper::remove(const QString& account, const std::optional<QString>& group) {
    QKeychain::DeletePasswordJob job(serviceName(group));
    job.setKey(account);
    runJob(job);
}

void KeychainHelper::saveToken(const QString& token) {
    save(token, QString::fromLatin1(tokenAccount), sharedAccessGroup());
}

std::optional<QString> KeychainHelper::loadToken() {
    return read(QString::fromLatin1(tokenAccount), sharedAccessGroup());
}

void KeychainHelper::deleteToken() {
    remove(QString::fromLatin1(tokenAccount), sharedAccessGroup());
}

void KeychainHelper::saveOpenRouterKey(const QString& key) {
    save(key, QString::fromLatin1(openRouterKeyAccount), std::nullopt);
}

std::optional<QString> KeychainHelper::loadOpenRouterKey() {
    return read(QString::fromLatin1(openRouterKeyAccount), std::nullopt);
}

void KeychainHelper::deleteOpenRouterKey() {
    remove(QString::fromLatin1(openRouterKeyAccount), std::nullopt);
}

} // namespace cadrel::core
