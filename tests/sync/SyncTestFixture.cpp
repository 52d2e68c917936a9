/*
 * Wires a store file, a hooked API client and a sync coordinator to a fake service, and lets a
 * test step in between the moments of a sync. The client overrides pass calls on to APIClient and
 * run the test's callbacks around them, so one request or answer can be disturbed while the rest
 * of the client works as usual. The coordinator is given raw pointers to the client and the store,
 * which fixes the order: store, client, coordinator when building, the reverse when dropping. The
 * restart helpers rebuild these three while the fake service and its account live on.
 */
#include "tests/sync/SyncTestFixture.h"

#include "core/api/APIClientConfig.h"
#include "core/api/APIError.h"
#include "core/api/DecodingError.h"
#include "core/api/PromptsParams.h"
#include "core/models/Prompt.h"
#include "core/models/SyncDelta.h"
#include "core/sync/SendRecord.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace cadrel::test {

using namespace cadrel::core;

QCoro::Task<SyncDelta> HookedClient::getSyncChanges(std::optional<QString> since,
                                                    std::optional<QString> cursor,
                                                    std::optional<qint64> limit) {
    // Counted before the request leaves, so the hook gets 1 for the first call, and requests that
    // then fail are counted too.
    ++feedRequests;
    if (beforeFeedRequest)
        beforeFeedRequest(feedRequests);
    SyncDelta page = co_await APIClient::getSyncChanges(since, cursor, limit);
    // The page is changed in place between decoding and the caller. When the request throws, there
    // is no page and this is not reached.
    if (editPage)
        editPage(page);
    co_return page;
}

QCoro::Task<Prompt> HookedClient::getPrompt(qint64 id) {
    // Thrown before the call is passed on, so the fake receives no request for this id and
    // afterRequest does not run.
    if (failPromptIds.contains(id))
        throw APIError::serverError(QStringLiteral("Request failed (500)"), 500);
    auto prompt = co_await APIClient::getPrompt(id);
    after(QStringLiteral("getPrompt"));
    // Here the request was answered and the hook has run before the good answer is thrown away. An
    // id that is in both sets fails with the 500 above and does not get this far.
    if (garblePromptIds.contains(id))
        throw DecodingError(QStringLiteral("title: expected a string, found a number"));
    co_return prompt;
}

QCoro::Task<QList<Prompt>> HookedClient::getPrompts(PromptsParams params) {
    // No beforeRequest here, nor in getPrompt, getCollections, updateCollection and sharePrompt: a
    // test that waits for that hook on these operations waits in vain.
    auto prompts = co_await APIClient::getPrompts(std::move(params));
    after(QStringLiteral("getPrompts"));
    co_return prompts;
}

QCoro::Task<Prompt> HookedClient::createPrompt(QJsonObject payload) {
    if (beforeRequest)
        beforeRequest(QStringLiteral("createPrompt"));
    auto answer = co_await APIClient::createPrompt(std::move(payload));
    after(QStringLiteral("createPrompt"));
    // A create that fails by itself has already thrown from the co_await, so its own error reaches
    // the caller and not this one.
    if (garbleCreateAnswers)
        throw DecodingError(QStringLiteral("the answer is not JSON"));
    co_return answer;
}

QCoro::Task<QMap<QString, bool>> HookedClient::togglePin(qint64 id) {
    if (beforeRequest)
        beforeRequest(QStringLiteral("togglePin"));
    auto answer = co_await APIClient::togglePin(id);
    // Reached only when the request succeeded: an error leaves the coroutine at the co_await, so
    // afterRequest is not told of failed requests. The other overrides work the same way.
    after(QStringLiteral("togglePin"));
    co_return answer;
}

QCoro::Task<QMap<QString, bool>> HookedClient::toggleArchive(qint64 id) {
    if (beforeRequest)
        beforeRequest(QStringLiteral("toggleArchive"));
    auto answer = co_await APIClient::toggleArchive(id);
    after(QStringLiteral("toggleArchive"));
    co_return answer;
}

QCoro::Task<> HookedClient::deletePrompt(qint64 id) {
    if (beforeRequest)
        beforeRequest(QStringLiteral("deletePrompt"));
    co_await APIClient::deletePrompt(id);
    after(QStringLiteral("deletePrompt"));
}

QCoro::Task<Prompt> HookedClient::updatePrompt(qint64 id, QJsonObject data, std::optional<QString> stamp) {
    if (beforeRequest)
        beforeRequest(QStringLiteral("updatePrompt"));
    auto answer = co_await APIClient::updatePrompt(id, std::move(data), std::move(stamp));
    after(QStringLiteral("updatePrompt"));
    co_return answer;
}

QCoro::Task<> HookedClient::restorePrompt(qint64 id) {
    if (beforeRequest)
        beforeRequest(QStringLiteral("restorePrompt"));
    co_await APIClient::restorePrompt(id);
    after(QStringLiteral("restorePrompt"));
}

QCoro::Task<PromptCollection> HookedClient::updateCollection(qint64 id, QJsonObject data) {
    auto answer = co_await APIClient::updateCollection(id, std::move(data));
    after(QStringLiteral("updateCollection"));
    // The hook runs first, so a test can change the service between the answered update and the
    // failure the caller sees.
    if (garbleCollectionUpdates)
        throw DecodingError(QStringLiteral("the answer is not JSON"));
    co_return answer;
}

QCoro::Task<PromptCollection> HookedClient::createCollection(QString name, std::optional<qint64> parentId,
                                                             std::optional<QString> icon) {
    if (beforeRequest)
        beforeRequest(QStringLiteral("createCollection"));
    auto answer = co_await APIClient::createCollection(std::move(name), parentId, std::move(icon));
    after(QStringLiteral("createCollection"));
    co_return answer;
}

QCoro::Task<QList<PromptCollection>> HookedClient::getCollections() {
    auto collections = co_await APIClient::getCollections();
    after(QStringLiteral("getCollections"));
    co_return collections;
}

QCoro::Task<QJsonObject> HookedClient::sharePrompt(qint64 id, std::optional<QString> password,
                                                   bool clearPassword, std::optional<qint64> expiresInDays) {
    auto answer = co_await APIClient::sharePrompt(id, std::move(password), clearPassword, expiresInDays);
    after(QStringLiteral("sharePrompt"));
    co_return answer;
}

void SyncTest::SetUp() {
    ASSERT_TRUE(m_temp.isValid());
    // The account must exist before open(), which puts its token into the client.
    account = fake.addSignedInUser();
    open();
}

// GoogleTest calls this even after a fatal failure in SetUp, when open() has not run and api is
// still null.
void SyncTest::TearDown() {
    // As the application ends: requests still out end first, while what their tasks touch
    // still exists (a save whose answer is on its way reads the sync engine as it resumes).
    if (api)
        api->shutDown();
    // The coordinator goes first, as it holds raw pointers to the other two.
    sync.reset();
    api.reset();
    store.reset();
}

// Callers with open objects reset all three first: assigning a new store while an old coordinator
// lives would destroy the store it points to.
void SyncTest::open() {
    store = m_temp.open();
    APIClientConfig config{fake.baseUrl(), QStringLiteral("macos"), QStringLiteral("CadrelTest/1.0"),
                           QStringLiteral("1.0")};
    api = std::make_unique<HookedClient>(config, nullptr, std::make_unique<MemoryTokenStore>(account.token));
    sync = std::make_unique<SyncCoordinator>(api.get(), store.get());
    // The fake service answers at once: a request it may still hold is waited out briefly, not for
    // a real service's time-out (tests of that wait set their own).
    sync->setServiceRequestTimeout(std::chrono::milliseconds(300));
}

void SyncTest::restart() {
    // With the old objects gone before open(), the new store starts from what is on disk and not
    // from anything kept in memory.
    sync.reset();
    api.reset();
    store.reset();
    open();
}

void SyncTest::snapshotStore(const QString& path) const {
    const QString connection = QStringLiteral("snapshot");
    {
        // A second connection, beside the store's own, sees committed data only. The inner block
        // ends db and query before removeDatabase(), which must not be called while a connection
        // is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(storePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // VACUUM INTO writes one complete file, including commits still in a write-ahead log, so
        // the copy needs no side files.
        ASSERT_TRUE(query.exec(QStringLiteral("VACUUM INTO '%1'").arg(path)))
            << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(connection);
}

void SyncTest::restartFrom(const QString& snapshot) {
    sync.reset();
    api.reset();
    store.reset();
    // The empty suffix is the database file itself, which has to go because QFile::copy() does not
    // overwrite. A log left from the old file must not be met by the copied one.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(storePath() + suffix);
    ASSERT_TRUE(QFile::copy(snapshot, storePath()));
    open();
}

void SyncTest::killWhileTheServiceHoldsRequest(int request) {
    fake.holdRequest(request);
    // Started but not waited for: waiting would let the coordinator move past the moment that is
    // to be captured.
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    const QString snapshot = m_temp.filePath(QStringLiteral("killed.store"));
    snapshotStore(snapshot);
    restartFrom(snapshot);
}

void SyncTest::pull() {
    // Runs an event loop until the task ends, and rethrows what the task threw.
    QCoro::waitFor(sync->pullDeltas());
}

void SyncTest::drain() {
    // A drain that went on by itself once a wait-out ended may be running: this one starts after it,
    // or it would return at once with the run unfinished.
    EXPECT_TRUE(waitUntil([&] { return !sync->isDraining(); }, 60000));
    QCoro::waitFor(sync->drainQueue());
}

WriteOpPtr SyncTest::enqueue(WriteOpKind kind, std::optional<qint64> target, const QJsonObject& payload,
                             std::optional<QString> stamp) {
    // The random id lets op() find the operation again after a restart, when the pointer returned
    // here belongs to a store that is gone.
    return store->enqueue(
        std::make_shared<WriteOp>(QUuid::createUuid(), kind, target, payload, std::move(stamp)));
}

void SyncTest::markSent(const WriteOpPtr& op) {
    // One transaction, so a snapshot cannot catch the status without the send record.
    store->transaction([&] {
        op->setStatus(WriteOpStatus::inFlight);
        store->saveOpUpdate();
        SendRecord::write(*store, op->id());
    });
}

QList<WriteOpPtr> SyncTest::allOps() const {
    return store->allWriteOps();
}

// Null when the store no longer lists the operation.
WriteOpPtr SyncTest::op(const QUuid& id) const {
    for (const WriteOpPtr& candidate : store->allWriteOps())
        if (candidate->id() == id)
            return candidate;
    return nullptr;
}

// Adds to the service, not to the store. A title in fields is replaced by the argument, and the
// text is filled in only if absent: "Alpha" gets "Text of Alpha".
qint64 SyncTest::addPrompt(const QString& title, QJsonObject fields) {
    fields.insert(QStringLiteral("title"), title);
    if (!fields.contains(QStringLiteral("prompt")))
        fields.insert(QStringLiteral("prompt"), QStringLiteral("Text of ") + title);
    return fake.addPrompt(account.userId, fields);
}

qint64 SyncTest::addCollection(const QString& name, QJsonObject fields) {
    fields.insert(QStringLiteral("name"), name);
    return fake.addCollection(account.userId, fields);
}

QJsonObject SyncTest::servicePrompt(qint64 id) const {
    // An unknown id gives an empty object, so compare a field's value and not just its absence.
    return fake.prompt(account.userId, id).value_or(QJsonObject());
}

QJsonObject SyncTest::serviceCollection(qint64 id) const {
    for (const QJsonValue& value : fake.collections(account.userId, true))
        if (value.toObject().value(QStringLiteral("id")).toInteger() == id)
            return value.toObject();
    return {};
}

QStringList SyncTest::requestLines() const {
    QStringList lines;
    for (const FakeRequest& request : fake.requests())
        lines.append(QString::fromUtf8(request.method) + QLatin1Char(' ') + request.target());
    return lines;
}

} // namespace cadrel::test
