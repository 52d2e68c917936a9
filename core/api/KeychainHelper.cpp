#include "core/api/KeychainHelper.h"

#include "core/api/BundleInfo.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <functional>

namespace cadrel::core {

// Items of an older keyring layout have no counterpart here: the only store is the Secret
// Service, so there is nothing to look up or move besides the items below.

namespace {

std::chrono::milliseconds timeout = KeychainHelper::defaultJobTimeout;

// No Secret Service on the session bus, nor one the bus would start when asked. Still asked again
// later (a restarting keyring is away for a moment).
bool secretServiceAbsent() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(name);
    if (!registered.isValid() || registered.value())
        return false;
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && !activatable.value().contains(name);
}

// The keyring's own text (a D-Bus error, "Message recipient disconnected from message bus without
// replying" when its daemon goes away mid-call) means nothing to the user: it goes to the log, and
// the user reads what it amounts to.
KeychainHelper::Failure failureOf(const QKeychain::Job& job) {
    qWarning("Keyring job failed (%d): %s", int(job.error()), qUtf8Printable(job.errorString()));
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
        return {true, QStringLiteral("no keyring (Secret Service) is running")};
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return {false, QStringLiteral("the keyring refused access (is it locked?)")};
    default:
        // The keyring library reports a Secret Service missing from the bus as a general error.
        if (secretServiceAbsent())
            return {true, QStringLiteral("no keyring (Secret Service) is running"), true};
        return {false,
                QStringLiteral("the keyring could not complete the request (is it running and unlocked?)"),
                true};
    }
}

// Runs a job created with new. A job that has not answered within the time-out is left to finish
// on its own (the keyring still holds a pointer to it) and deletes itself then.
// `takeResult` reads a successful job's answer before the job is deleted.
std::optional<KeychainHelper::Failure> runOneJob(QKeychain::Job* job,
                                                 const std::function<void()>& takeResult = {}) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
        return KeychainHelper::didNotAnswer();
    }
    std::optional<KeychainHelper::Failure> failure;
    // An item that is not there is an answer, not a failure: a read finds none (the ordinary state
    // before anything is kept), a removal leaves the keyring as asked.
    const bool notThere =
        job->error() == QKeychain::EntryNotFound &&
        (qobject_cast<QKeychain::DeletePasswordJob*>(job) || qobject_cast<QKeychain::ReadPasswordJob*>(job));
    if (job->error() != QKeychain::NoError && !notThere)
        failure = failureOf(*job);
    else if (job->error() == QKeychain::NoError && takeResult)
        takeResult();
    delete job;
    return failure;
}

} // namespace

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

std::optional<KeychainHelper::Failure> KeychainHelper::runJob(QKeychain::Job* job,
                                                              const std::function<void()>& takeResult) {
    return runOneJob(job, takeResult);
}

KeychainHelper::Failure KeychainHelper::didNotAnswer() {
    return {false, QStringLiteral("the keyring did not answer (is it locked?)"), true};
}

std::chrono::milliseconds KeychainHelper::jobTimeout() {
    return timeout;
}

void KeychainHelper::setJobTimeout(std::chrono::milliseconds value) {
    timeout = value;
}

// Writing an item with the same service and account replaces it in one step, so the old secret
// stays in place until the new one is stored.
std::optional<KeychainHelper::Failure> KeychainHelper::save(const QString& value, const QString& account,
                                                            const std::optional<QString>& group) {
    auto* job = new QKeychain::WritePasswordJob(serviceName(group));
    job->setKey(account);
    job->setTextData(value);
    return runOneJob(job);
}

std::optional<QString> KeychainHelper::read(const QString& account, const std::optional<QString>& group) {
    auto* job = new QKeychain::ReadPasswordJob(serviceName(group));
    job->setKey(account);
    std::optional<QString> text;
    runOneJob(job, [job, &text] { text = job->textData(); });
    return text;
}

QCoro::Task<std::optional<KeychainHelper::Failure>>
KeychainHelper::runLater(QKeychain::Job* job, std::function<void()> takeResult) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Connected before the start: a job can finish inside start() (no keyring at all).
    auto finished = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [finished] { *finished = true; });
    job->start();
    // However late: the keyring's own connection ends a call it never answers with an error.
    while (!*finished)
        (void)co_await qCoro(job, &QKeychain::Job::finished);
    std::optional<Failure> failure;
    // No item: a read finds nothing, a removal has nothing left to do.
    if (job->error() == QKeychain::NoError) {
        if (takeResult)
            takeResult();
    } else if (job->error() != QKeychain::EntryNotFound) {
        failure = failureOf(*job);
    }
    delete job;
    co_return failure;
}

QCoro::Task<KeychainHelper::Read> KeychainHelper::readLater(QString account, std::optional<QString> group) {
    auto* job = new QKeychain::ReadPasswordJob(serviceName(group));
    job->setKey(account);
    Read read;
    read.failure = co_await runLater(job, [job, &read] { read.value = job->textData(); });
    co_return read;
}

void KeychainHelper::remove(const QString& account, const std::optional<QString>& group) {
    auto* job = new QKeychain::DeletePasswordJob(serviceName(group));
    job->setKey(account);
    runOneJob(job);
}

std::optional<KeychainHelper::Failure> KeychainHelper::saveToken(const QString& token) {
    return save(token, QString::fromLatin1(tokenAccount), sharedAccessGroup());
}

std::optional<QString> KeychainHelper::loadToken() {
    return read(QString::fromLatin1(tokenAccount), sharedAccessGroup());
}

QCoro::Task<KeychainHelper::Read> KeychainHelper::loadTokenLater() {
    return readLater(QString::fromLatin1(tokenAccount), sharedAccessGroup());
}

void KeychainHelper::deleteToken() {
    remove(QString::fromLatin1(tokenAccount), sharedAccessGroup());
}

QCoro::Task<std::optional<KeychainHelper::Failure>> KeychainHelper::saveTokenLater(QString token) {
    auto* job = new QKeychain::WritePasswordJob(serviceName(sharedAccessGroup()));
    job->setKey(QString::fromLatin1(tokenAccount));
    job->setTextData(token);
    return runLater(job);
}

QCoro::Task<std::optional<KeychainHelper::Failure>> KeychainHelper::deleteTokenLater() {
    auto* job = new QKeychain::DeletePasswordJob(serviceName(sharedAccessGroup()));
    job->setKey(QString::fromLatin1(tokenAccount));
    return runLater(job);
}

QCoro::Task<std::optional<KeychainHelper::Failure>> KeychainHelper::confirmTokenGone() {
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    (void)registered;
    // The attributes the keyring library files the token item under.
    const QMap<QString, QString> attributes{{QStringLiteral("server"), serviceName(sharedAccessGroup())},
                                            {QStringLiteral("user"), QString::fromLatin1(tokenAccount)}};
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(search));
    if (!watcher->isFinished())
        (void)co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> found = *watcher;
    watcher->deleteLater();
    if (found.isError() || (found.argumentAt<0>().isEmpty() && found.argumentAt<1>().isEmpty()))
        co_return std::nullopt;
    qWarning("Keyring: the sign-in's item is still kept (%lld locked)",
             static_cast<long long>(found.argumentAt<1>().size()));
    co_return Failure{false, QStringLiteral("the keyring is locked and kept it")};
}

std::optional<KeychainHelper::Failure> KeychainHelper::saveOpenRouterKey(const QString& key) {
    return save(key, QString::fromLatin1(openRouterKeyAccount), std::nullopt);
}

std::optional<QString> KeychainHelper::loadOpenRouterKey() {
    return read(QString::fromLatin1(openRouterKeyAccount), std::nullopt);
}

void KeychainHelper::deleteOpenRouterKey() {
    remove(QString::fromLatin1(openRouterKeyAccount), std::nullopt);
}

} // namespace cadrel::core
