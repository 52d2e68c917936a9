/*
 * Drives the outbox against a fake service and checks what each kind of queued write sends, what
 * it leaves in the cache, and how a refusal or a lost connection settles it. A test usually
 * creates records on the service, pulls them into the store, queues operations and drains them,
 * then compares the request log, the service's records and the cached ones. The fixture's service,
 * store and coordinator are shared by all steps of a test, so faults, conflicts and leftover
 * operations from one step reach the next unless they are cleared. Operations go out in the order
 * they were queued, and several tests count on that.
 */
#include "tests/sync/SyncTestFixture.h"

#include "core/api/APIError.h"
#include "core/sync/RefusedChange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using Key = SyncCoordinator::ConflictKey;

// Adds to the fixture a way to drain and read back the requests, and two lookups. The blocks of a
// test run on the same records, so what one block leaves behind is the starting point of the next.
class OutboxDrainTest : public SyncTest {
protected:
    // Sends exactly one queued operation and returns the requests it caused.
    QStringList drainOne(const WriteOpPtr& queued) {
        // Empties the log first, so the returned lines hold this drain's requests only and not
        // those of a pull or of a direct call made before it.
        fake.clearRequests();
        drain();
        EXPECT_FALSE(sync->isDraining());
        // Looks at the whole store, not just at the operation named in the message. That is why a
        // block can queue two operations and pass either one: both must have gone.
        EXPECT_EQ(store->pendingWriteOps().size(), 0) << "left pending: " << queued->kindRaw().toStdString();
        return requestLines();
    }
    // Searches from the newest request back, so with several of one method the latest wins.
    FakeRequest lastRequest(const QByteArray& method) const {
        const QList<FakeRequest> all = fake.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->method == method)
                return *it;
        // With no match the caller gets an empty request, on which a check for a missing header or
        // an empty body would pass as well. Such checks need the request lines compared first, to
        // show that the request was made.
        return {};
    }
    // The test's own pointer outlives the stored operation, so only a fresh lookup by id tells
    // whether the operation is still there.
    bool opGone(const WriteOpPtr& queued) const { return !op(queued->id()); }
};

TEST_F(OutboxDrainTest, EmptyOutboxSendsNothing) {
    QSignalSpy draining(sync.get(), &SyncCoordinator::isDrainingChanged);
    drain();
    // The flag goes up and comes down again even with nothing to send, which makes two changes.
    EXPECT_EQ(draining.count(), 2);
    EXPECT_EQ(fake.requestCount(), 0);
    EXPECT_TRUE(sync->lastError().isNull());
}

// One prompt goes through every block but the last: edited, pinned, archived, shared, trashed,
// restored and at last purged. Moving a block changes the state that the later ones start from;
// only the create at the end needs no earlier record.
TEST_F(OutboxDrainTest, EveryPromptKindSendsItsRequests) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    // The pull has to come first: the stamp is read from the cached copy and dereferenced without
    // a check.
    const QString stamp = *cachedPrompt(p)->contentUpdatedAt();
    const QString path = QStringLiteral("/api/prompts/%1").arg(p);

    {
        SCOPED_TRACE("promptUpdate with a stamp");
        auto queued = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Updated"}}, stamp);
        EXPECT_EQ(drainOne(queued), QStringList{"PUT " + path});
        const FakeRequest put = lastRequest("PUT");
        // The stamp returns to the service exactly as it was cached, as the precondition of the
        // edit. It travels in the header only; the body compared next holds nothing but the
        // payload.
        EXPECT_EQ(put.header("If-Unmodified-Since"), stamp.toUtf8());
        EXPECT_EQ(put.json().toObject(), (QJsonObject{{"title", "Updated"}}));
        EXPECT_EQ(cachedPrompt(p)->title(), QStringLiteral("Updated"));
        EXPECT_EQ(cachedPrompt(p)->syncState(), SyncState::synced);
        EXPECT_TRUE(opGone(queued));
    }
    {
        SCOPED_TRACE("promptUpdate without a stamp");
        auto queued = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Unstamped"}});
        EXPECT_EQ(drainOne(queued), QStringList{"PUT " + path});
        EXPECT_FALSE(lastRequest("PUT").hasHeader("If-Unmodified-Since"));
    }
    {
        SCOPED_TRACE("promptToggleFavorite and unknown kinds travel as updates");
        auto favorite = enqueue(WriteOpKind::promptToggleFavorite, p, {{"favorite", true}});
        auto unknown = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Unknown kind"}});
        // The raw kind is overwritten after queueing, because enqueue takes only values of the
        // enum. The change is then saved to the store.
        unknown->setKindRaw(QStringLiteral("PromptUpdate"));
        store->saveOpUpdate();
        // One drain sends both operations, hence two PUTs to the same path: the favorite first,
        // then the one with the unknown kind.
        EXPECT_EQ(drainOne(favorite), (QStringList{"PUT " + path, "PUT " + path}));
        EXPECT_TRUE(servicePrompt(p).value("favorite").toBool());
        EXPECT_EQ(cachedPrompt(p)->title(), QStringLiteral("Unknown kind"));
    }
    {
        SCOPED_TRACE("promptTogglePin and promptToggleArchive");
        auto pin = enqueue(WriteOpKind::promptTogglePin, p);
        auto archive = enqueue(WriteOpKind::promptToggleArchive, p);
        // Each toggle is followed by a read of the prompt, and the first operation's read comes
        // before the second's POST. The two are not batched.
        EXPECT_EQ(drainOne(pin), (QStringList{"POST " + path + "/pin", "GET " + path,
                                              "POST " + path + "/archive", "GET " + path}));
        EXPECT_TRUE(cachedPrompt(p)->pinned());
        EXPECT_TRUE(cachedPrompt(p)->archived());
    }
    {
        SCOPED_TRACE("promptShare with and without a password, promptUnshare");
        auto withPassword = enqueue(WriteOpKind::promptShare, p, {{"password", "pw"}});
        EXPECT_EQ(drainOne(withPassword), (QStringList{"POST " + path + "/share", "GET " + path}));
        EXPECT_EQ(lastRequest("POST").json().toObject(), (QJsonObject{{"password", "pw"}}));
        EXPECT_TRUE(cachedPrompt(p)->shareToken().has_value());
        auto unshare = enqueue(WriteOpKind::promptUnshare, p);
        EXPECT_EQ(drainOne(unshare), (QStringList{"DELETE " + path + "/share", "GET " + path}));
        EXPECT_FALSE(cachedPrompt(p)->shareToken().has_value());
        // A password that is not a string counts as none: the share is still sent, but with an
        // empty body. The unshare before it removed the token, so this share starts from an
        // unshared prompt again.
        auto open = enqueue(WriteOpKind::promptShare, p, {{"password", 5}});
        EXPECT_EQ(drainOne(open), (QStringList{"POST " + path + "/share", "GET " + path}));
        EXPECT_TRUE(lastRequest("POST").body.isEmpty());
    }
    {
        SCOPED_TRACE("promptDelete, promptRestore, promptPermanentDelete");
        auto trash = enqueue(WriteOpKind::promptDelete, p, {{"deletedAt", "2001-01-01T00:00:00Z"}});
        // The trash moved the service's stamp: the cache takes it for the edits that follow.
        EXPECT_EQ(drainOne(trash), (QStringList{"DELETE " + path, "GET " + path}));
        const std::optional<QString> deletedAt = cachedPrompt(p)->deletedAt();
        ASSERT_TRUE(deletedAt.has_value());
        // The payload's date of 2001 must not end up in the cache. A deletion time within five
        // seconds of now, to either side, shows that the time of the actual deletion was taken.
        EXPECT_LE(
            std::abs(QDateTime::fromString(*deletedAt, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())),
            5);
        auto restore = enqueue(WriteOpKind::promptRestore, p);
        EXPECT_EQ(drainOne(restore), (QStringList{"POST " + path + "/restore", "GET " + path}));
        EXPECT_FALSE(cachedPrompt(p)->deletedAt().has_value());
        // The restore took the prompt out of the trash, so it is trashed again directly, past the
        // outbox, before the purge. drainOne clears the log afterwards, so this call does not show
        // among the purge's requests.
        QCoro::waitFor(api->deletePrompt(p));
        auto purge = enqueue(WriteOpKind::promptPermanentDelete, p);
        EXPECT_EQ(drainOne(purge), QStringList{"DELETE " + path + "/permanent"});
        EXPECT_FALSE(cachedPrompt(p));
    }
    {
        SCOPED_TRACE("promptCreate");
        auto create =
            enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", "Created"}, {"prompt", "Body"}});
        // The POST is the only request, so the new prompt has to reach the cache without a read
        // after it.
        EXPECT_EQ(drainOne(create), QStringList{"POST /api/prompts"});
        EXPECT_EQ(lastRequest("POST").json().toObject(),
                  (QJsonObject{{"title", "Created"}, {"prompt", "Body"}}));
        // The test does not know the id the service gave, so it looks for the new prompt by its
        // title.
        bool cached = false;
        for (const auto& prompt : store->allPrompts())
            cached = cached || prompt->title() == QStringLiteral("Created");
        EXPECT_TRUE(cached);
    }
}

// Collections differ from prompts in what follows a write: where a refresh is needed, the whole
// list is read instead of the single record.
TEST_F(OutboxDrainTest, EveryCollectionKindSendsItsRequests) {
    const qint64 c = addCollection(QStringLiteral("Collection"));
    const qint64 parent = addCollection(QStringLiteral("Parent"));
    const qint64 p = addPrompt(QStringLiteral("Member"));
    pull();
    const QString path = QStringLiteral("/api/collections/%1").arg(c);

    {
        SCOPED_TRACE("collectionCreate with every key, and without a name");
        // The key "other" is not among those a create sends, so the body compared below holds the
        // three known keys only.
        auto create = enqueue(WriteOpKind::collectionCreate, std::nullopt,
                              {{"name", "New"}, {"parentId", parent}, {"icon", "🗂"}, {"other", 1}});
        // The service's collections are listed right before (the create's floor), then it goes.
        EXPECT_EQ(drainOne(create), (QStringList{"GET /api/collections", "POST /api/collections"}));
        EXPECT_EQ(lastRequest("POST").json().toObject(),
                  (QJsonObject{{"name", "New"}, {"parentId", parent}, {"icon", "🗂"}}));
        // Two fallbacks in one payload: the missing name is sent as an empty string, and a
        // parentId that is not a number is left out altogether.
        auto unnamed = enqueue(WriteOpKind::collectionCreate, std::nullopt, {{"parentId", "x"}});
        drainOne(unnamed);
        EXPECT_EQ(lastRequest("POST").json().toObject(), (QJsonObject{{"name", ""}}));
    }
    {
        SCOPED_TRACE("collectionUpdate");
        auto update = enqueue(WriteOpKind::collectionUpdate, c, {{"name", "Renamed"}});
        EXPECT_EQ(drainOne(update), QStringList{"PATCH " + path});
        EXPECT_EQ(cachedCollection(c)->name(), QStringLiteral("Renamed"));
    }
    {
        SCOPED_TRACE("collectionAddPrompt and collectionRemovePrompt");
        auto add = enqueue(WriteOpKind::collectionAddPrompt, c, {{"promptId", p}});
        EXPECT_EQ(drainOne(add), QStringList{"POST " + path + "/prompts"});
        EXPECT_EQ(fake.collectionPromptIds(account.userId, c), QList<qint64>{p});
        auto remove = enqueue(WriteOpKind::collectionRemovePrompt, c, {{"promptId", p}});
        EXPECT_EQ(drainOne(remove), QStringList{QStringLiteral("DELETE %1/prompts/%2").arg(path).arg(p)});
        EXPECT_TRUE(fake.collectionPromptIds(account.userId, c).isEmpty());
    }
    {
        SCOPED_TRACE("collectionReorder with and without items");
        // The order of the array differs from the sortOrder values (2, then 1), so the comparison
        // below also shows that the items are sent as queued and not sorted.
        const QJsonArray items{QJsonObject{{"id", c}, {"sortOrder", 2}},
                               QJsonObject{{"id", parent}, {"sortOrder", 1}}};
        auto reorder = enqueue(WriteOpKind::collectionReorder, std::nullopt, {{"items", items}});
        EXPECT_EQ(drainOne(reorder), QStringList{"PUT /api/collections/reorder"});
        EXPECT_EQ(lastRequest("PUT").json().toArray(), items);
        // Neither of these two has an item that can be sent: one has no list, the other has
        // numbers where objects belong. Both count as done without a request, and the second is
        // checked to be removed rather than kept as failed.
        auto empty = enqueue(WriteOpKind::collectionReorder, std::nullopt, {});
        auto mixed = enqueue(WriteOpKind::collectionReorder, std::nullopt, {{"items", QJsonArray{1, 2}}});
        EXPECT_EQ(drainOne(empty), QStringList{});
        EXPECT_TRUE(opGone(mixed));
    }
    {
        SCOPED_TRACE("collectionShare and collectionUnshare are sent and refresh the collection");
        auto share = enqueue(WriteOpKind::collectionShare, c, {{"password", "pw"}, {"expiresInDays", 7}});
        EXPECT_EQ(drainOne(share), (QStringList{"POST " + path + "/share", "GET /api/collections"}));
        EXPECT_EQ(lastRequest("POST").json().toObject(),
                  (QJsonObject{{"password", "pw"}, {"expiresInDays", 7}}));
        EXPECT_TRUE(serviceCollection(c).value("shareToken").isString());
        EXPECT_TRUE(cachedCollection(c)->shareToken().has_value());
        auto unshare = enqueue(WriteOpKind::collectionUnshare, c);
        EXPECT_EQ(drainOne(unshare), (QStringList{"DELETE " + path + "/share", "GET /api/collections"}));
        EXPECT_FALSE(cachedCollection(c)->shareToken().has_value());
    }
    {
        SCOPED_TRACE("collectionDelete, collectionRestore, collectionPermanentDelete");
        auto trash = enqueue(WriteOpKind::collectionDelete, c);
        // No read follows, unlike a prompt's deletion, yet the cached collection must show as
        // deleted.
        EXPECT_EQ(drainOne(trash), QStringList{"DELETE " + path});
        EXPECT_TRUE(cachedCollection(c)->deletedAt().has_value());
        auto restore = enqueue(WriteOpKind::collectionRestore, c);
        EXPECT_EQ(drainOne(restore), (QStringList{"POST " + path + "/restore", "GET /api/collections"}));
        EXPECT_FALSE(cachedCollection(c)->deletedAt().has_value());
        // As with the prompt, the restored collection is trashed directly so that the purge starts
        // from the trash.
        QCoro::waitFor(api->deleteCollection(c));
        auto purge = enqueue(WriteOpKind::collectionPermanentDelete, c);
        EXPECT_EQ(drainOne(purge), QStringList{"DELETE " + path + "/permanent"});
        EXPECT_FALSE(cachedCollection(c));
    }
}

// An operation without a usable id can never succeed, so it fails for good on its first attempt
// and nothing reaches the service.
TEST_F(OutboxDrainTest, OperationsThatCannotBeSentFailWithoutARequest) {
    struct Case {
        WriteOpKind kind;
        std::optional<qint64> target;
        QJsonObject payload;
        QString message;
    };
    // An id of the wrong type counts as missing: the row with promptId "3" has a target, but the
    // string is not read as the number 3.
    const QList<Case> cases{
        {WriteOpKind::promptUpdate, std::nullopt, {}, QStringLiteral("Missing prompt id")},
        {WriteOpKind::promptDelete, std::nullopt, {}, QStringLiteral("Missing prompt id")},
        {WriteOpKind::promptShare, std::nullopt, {}, QStringLiteral("Missing prompt id")},
        {WriteOpKind::collectionUpdate, std::nullopt, {}, QStringLiteral("Missing collection id")},
        {WriteOpKind::collectionShare, std::nullopt, {}, QStringLiteral("Missing collection id")},
        {WriteOpKind::collectionAddPrompt, std::nullopt, {{"promptId", 3}}, QStringLiteral("Missing ids")},
        {WriteOpKind::collectionAddPrompt, 3, {{"promptId", "3"}}, QStringLiteral("Missing ids")},
        {WriteOpKind::collectionRemovePrompt, 3, {}, QStringLiteral("Missing ids")},
    };
    QList<WriteOpPtr> queued;
    for (const Case& c : cases)
        queued.append(enqueue(c.kind, c.target, c.payload));
    // One drain covers all rows, so it also shows that a failed operation does not stop those
    // behind it.
    drain();
    EXPECT_EQ(fake.requestCount(), 0);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i]->status(), WriteOpStatus::failed);
        // The attempt is counted although no request was made.
        EXPECT_EQ(queued[i]->attempts(), 1);
        EXPECT_EQ(queued[i]->lastError(), cases[i].message);
    }
}

TEST_F(OutboxDrainTest, OutcomesPerAnswer) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    const qint64 c = addCollection(QStringLiteral("Collection"));
    pull();
    // One row is a refusal and its outcome: the status the refused operation is left in, and the
    // key its conflict is recorded under. The key is empty where no conflict is expected; a
    // refused create has no record id to file one under, so it gets the conflict status alone.
    struct Case {
        const char* name;
        WriteOpKind kind;
        std::optional<qint64> target;
        int status;
        WriteOpStatus expected;
        std::optional<Key> conflict;
    };
    const QList<Case> cases{
        {"update 409", WriteOpKind::promptUpdate, p, 409, WriteOpStatus::conflict, Key{SyncKind::prompt, p}},
        {"collection update 409", WriteOpKind::collectionUpdate, c, 409, WriteOpStatus::conflict,
         Key{SyncKind::collection, c}},
        {"create 409 records nothing", WriteOpKind::promptCreate, std::nullopt, 409, WriteOpStatus::conflict,
         std::nullopt},
        {"delete 400", WriteOpKind::promptDelete, p, 400, WriteOpStatus::failed, std::nullopt},
        {"collection delete 404", WriteOpKind::collectionDelete, c, 404, WriteOpStatus::failed, std::nullopt},
        {"update 503", WriteOpKind::promptUpdate, p, 503, WriteOpStatus::pending, std::nullopt},
        {"collection add 500", WriteOpKind::collectionAddPrompt, c, 500, WriteOpStatus::pending,
         std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // One payload serves all rows: promptId is there for adding to a collection, name for the
        // collection's update.
        const auto target = enqueue(k.kind, k.target, {{"promptId", p}, {"name", "x"}});
        // A second operation behind the refused one shows whether the drain went on after the
        // answer.
        const auto next = enqueue(WriteOpKind::promptToggleFavorite, p, {{"favorite", true}});
        // The fault is used up by the first request, so everything after it is answered normally.
        fake.failNext(1, k.status, QJsonDocument(QJsonObject{{"error", "Refused"}}).toJson());
        drain();
        EXPECT_EQ(target->status(), k.expected);
        EXPECT_EQ(target->attempts(), 1);
        EXPECT_EQ(target->lastError(), QStringLiteral("Refused"));
        if (k.conflict) {
            const auto info = sync->conflict(*k.conflict);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->message, QStringLiteral("Refused"));
            EXPECT_EQ(info->key, *k.conflict);
            EXPECT_EQ(sync->conflicts().size(), 1);
            // Rows share the same prompt and collection, and each expects exactly one conflict or
            // none, so this one must not last into the next row.
            sync->clearConflict(*k.conflict);
        }
        EXPECT_TRUE(sync->conflicts().isEmpty());
        // A retry-later answer ends the drain: the next operation waits, and the status says so
        // until a drain sends what is owed. A refusal for good is said too.
        EXPECT_EQ(opGone(next), k.expected != WriteOpStatus::pending);
        // A conflict is reported through the conflicts and leaves the general error empty. Traced:
        // 409 gives no error and the next operation goes; 400 gives an error and the next goes;
        // 503 gives an error and the next stays.
        EXPECT_EQ(sync->lastError().isNull(), k.expected == WriteOpStatus::conflict);
        if (k.expected == WriteOpStatus::failed) {
            EXPECT_TRUE(sync->lastError().contains(QStringLiteral("refused")))
                << sync->lastError().toStdString();
        }
        // A refused operation stays in the store. One left pending would be sent by the next row's
        // drain and use up that row's fault.
        store->deleteOp(target);
        if (!opGone(next))
            store->deleteOp(next);
    }
    // The last row ended with a 500, so an error is still set here. Nothing is owed any more, and
    // a drain with nothing to send clears it.
    drain();
    EXPECT_TRUE(sync->lastError().isNull());
}

// Every kind settles the same way when its (first) request is refused; the fault answers before
// the service looks at the record, so the ids need not exist.
TEST_F(OutboxDrainTest, EveryKindSettlesEachRefusal) {
    // The expected status is the general rule; the loop below replaces it for edits whose refusal
    // is kept for the user.
    struct Refusal {
        int status;
        WriteOpStatus expected;
    };
    const QList<Refusal> refusals{
        {409, WriteOpStatus::conflict}, {400, WriteOpStatus::failed}, {503, WriteOpStatus::pending}};
    // Holds what the various kinds need to get as far as a request. The list has one object in it
    // because a reorder without usable items sends nothing, and the fault would then stay for the
    // next round.
    const QJsonObject payload{{"promptId", 2}, {"items", QJsonArray{QJsonObject{{"id", 1}}}}, {"name", "n"}};
    for (const WriteOpKind kind : WriteOpKinds::allCases()) {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(WriteOpKinds::rawValue(kind).toStdString() + " " + std::to_string(refusal.status));
            const auto queued = enqueue(kind, 1, payload);
            // Only the first request is refused. For collectionCreate that is the listing made
            // before its POST, and the outcome must be the same.
            fake.failNext(1, refusal.status, QJsonDocument(QJsonObject{{"error", "No"}}).toJson());
            drain();
            // An edit refused for what it carries waits on the user, as a conflict does.
            const bool keptRefusal = refusal.status == 400 && RefusedChange::keeps(kind);
            // Two ways lead to the user. A 409 records a conflict with refused unset; a 400 on a
            // kind that RefusedChange keeps records one with refused set and turns the expected
            // failed into conflict. A 400 on other kinds stays failed, and a 503 stays pending,
            // both without a conflict.
            const bool waitsOnUser = refusal.status == 409 || keptRefusal;
            EXPECT_EQ(queued->status(), keptRefusal ? WriteOpStatus::conflict : refusal.expected);
            EXPECT_EQ(queued->attempts(), 1);
            if (!keptRefusal) {
                EXPECT_EQ(queued->lastError(), QStringLiteral("No"));
            }
            // Relies on the order of the enum: every kind from collectionCreate on belongs to a
            // collection. A prompt kind added after that point would be looked up under the wrong
            // record kind here.
            const SyncKind recordKind =
                kind >= WriteOpKind::collectionCreate ? SyncKind::collection : SyncKind::prompt;
            // Every operation here has target 1, the creates included, so each conflict has a key
            // to be found under.
            EXPECT_EQ(sync->conflicts().size(), waitsOnUser ? 1 : 0);
            if (waitsOnUser) {
                const auto info = sync->conflict(Key{recordKind, 1});
                ASSERT_TRUE(info.has_value());
                EXPECT_EQ(info->message, QStringLiteral("No"));
                EXPECT_EQ(info->refused, keptRefusal);
                sync->clearConflict(Key{recordKind, 1});
            }
            store->deleteOp(queued);
        }
    }
}

TEST_F(OutboxDrainTest, TransportFailureKeepsTheOperationAndStopsTheDrain) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    const auto first = enqueue(WriteOpKind::promptUpdate, p, {{"title", "One"}});
    const auto second = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Two"}});
    const auto third = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Three"}});
    api->afterRequest = [&](const QString&) {
        api->afterRequest = nullptr;
        fake.dropNext(10);
    };
    drain();
    // Removes the drops that were not used up, so the second drain reaches the service.
    fake.clearFaults();
    EXPECT_TRUE(opGone(first));
    ASSERT_FALSE(opGone(second));
    // The connection broke after the request left: whether it arrived is unknown.
    EXPECT_EQ(second->status(), WriteOpStatus::inFlight);
    EXPECT_EQ(second->attempts(), 1);
    EXPECT_TRUE(second->lastError().has_value() && !second->lastError()->isEmpty());
    // The drain stopped at the second update, so the third was not even tried. Sending it past an
    // unsettled one would break the order of edits to the same prompt.
    EXPECT_EQ(third->attempts(), 0);
    EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("One"));

    drain();
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());
    // The last title queued is the one that stands, as the second update goes out before the
    // third.
    EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("Three"));
}

TEST_F(OutboxDrainTest, DrainWhileDrainingReturnsAtOnce) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "One"}});
    // The coroutine runs at once up to its first suspension, so the drain is already under way
    // when this call returns. The task is kept so that its end can be awaited below.
    QCoro::Task<> first = sync->drainQueue();
    EXPECT_TRUE(sync->isDraining());
    const auto late = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Late"}});
    QCoro::Task<> second = sync->drainQueue();
    // Ready without the event loop having run: the second call gave up at once instead of queueing
    // behind the first.
    EXPECT_TRUE(second.isReady());
    QCoro::waitFor(first);
    EXPECT_FALSE(sync->isDraining());
    // Read once at the start: the late operation waits for the next drain.
    EXPECT_FALSE(opGone(late));
    EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("One"));
    drain();
    EXPECT_TRUE(opGone(late));
}

TEST_F(OutboxDrainTest, ConflictsAreClearedOneKeyAtATime) {
    QSignalSpy changed(sync.get(), &SyncCoordinator::conflictsChanged);
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    const qint64 c = addCollection(QStringLiteral("Collection"));
    // The prompt's conflict is followed by a read of the record it met, which the faults must not take.
    enqueue(WriteOpKind::collectionUpdate, c, {{"name", "x"}});
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "x"}});
    // Two faults for two operations: the collection's PATCH takes the first and the prompt's PUT
    // the second.
    fake.failNext(2, 409);
    drain();
    ASSERT_EQ(sync->conflicts().size(), 2);
    EXPECT_EQ(changed.count(), 2);
    sync->clearConflict(Key{SyncKind::prompt, p});
    EXPECT_EQ(sync->conflicts().size(), 1);
    EXPECT_TRUE(sync->conflict(Key{SyncKind::collection, c}).has_value());
    sync->clearConflict(Key{SyncKind::prompt, 999999});
    // Two signals came from recording the conflicts and one from each clearing. The clearing of an
    // unknown key counts too: it signals although it removes nothing, which the unchanged size
    // below confirms.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(sync->conflicts().size(), 1);
}

} // namespace
} // namespace cadrel::test
