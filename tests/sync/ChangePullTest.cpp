/*
 * Drives the pull side of library sync against a fake service: records are planted there, a pull
 * runs, and the local store, the saved position and the requests the service received are then
 * checked. The feed is read in pages of up to 200 items, and live items are fetched separately
 * before they are applied. Two metadata entries carry the position from one pull to the next: a
 * cursor while a feed is only partly read, and a since value saved with the last page. Faults are
 * planted before a pull through canned answers, hooks on the client, or a trigger in the database.
 * Where requests are counted after an earlier pull, the log is cleared first.
 */
#include "tests/sync/SyncTestFixture.h"

#include "core/api/APIError.h"
#include "core/store/KVMetadataKey.h"

#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

namespace cadrel::test {
namespace {

using namespace cadrel::core;

// A request carries at most one of these two positions: resuming by cursor sends no since, and
// starting from since sends no cursor.
const QString sinceKey = QString::fromLatin1(KVMetadataKey::lastSyncSince);
const QString cursorKey = QString::fromLatin1(KVMetadataKey::inFlightCursor);

class ChangePullTest : public SyncTest {
protected:
    // Matches the exact path, so record fetches such as /api/prompts/7 drop out while the log's
    // order is kept. The result covers everything since the last clearRequests(), not just the
    // latest pull.
    QList<FakeRequest> feedRequests() const {
        QList<FakeRequest> result;
        for (const FakeRequest& request : fake.requests())
            if (request.path == "/api/sync/changes")
                result.append(request);
        return result;
    }

    // Counts are chosen against the page size of 200: 450 gives pages of 200, 200 and 50, and 300
    // gives pages of 200 and 100.
    void addPrompts(int count) {
        for (int i = 0; i < count; ++i)
            addPrompt(QStringLiteral("Prompt %1").arg(i));
    }
};

TEST_F(ChangePullTest, ReadsAThreePageFeedAskingForEachPageWhileApplyingThePreviousOne) {
    addPrompts(450);
    QStringList cursorsSeenBeforeRequest;
    // Reads the stored cursor at the moment a feed request is about to leave. Nothing is stored
    // before pages 1 and 2, because page 1 is not committed yet when page 2 is asked for; before
    // page 3 the store holds c1, the position after page 1.
    api->beforeFeedRequest = [&](int) {
        cursorsSeenBeforeRequest.append(store->metadata(cursorKey).value_or(QStringLiteral("<none>")));
    };
    const QDateTime before = QDateTime::currentDateTime();
    pull();

    const QList<FakeRequest> feed = feedRequests();
    ASSERT_EQ(feed.size(), 3);
    // The whole query is compared: a fresh store has neither a since value nor a cursor to send.
    EXPECT_EQ(feed[0].query, "limit=200");
    const QString c1 = feed[1].queryValue(QStringLiteral("cursor"));
    const QString c2 = feed[2].queryValue(QStringLiteral("cursor"));
    EXPECT_FALSE(c1.isEmpty());
    EXPECT_FALSE(c2.isEmpty());
    for (const FakeRequest& request : feed) {
        EXPECT_FALSE(request.hasQueryValue(QStringLiteral("since")));
        EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("200"));
    }
    // Each page is asked for as soon as the page before it arrives, while that one is still being
    // fetched and applied: the position stored then is the one before it.
    EXPECT_EQ(cursorsSeenBeforeRequest,
              (QStringList{QStringLiteral("<none>"), QStringLiteral("<none>"), c1}));

    EXPECT_EQ(store->allPrompts().size(), 450);
    // The last page removes the cursor. If it stayed, the next pull would resume inside a feed
    // that is already finished.
    EXPECT_FALSE(store->metadata(cursorKey).has_value());
    const std::optional<QString> since = store->metadata(sinceKey);
    ASSERT_TRUE(since.has_value());
    EXPECT_TRUE(sync->lastPullAt().isValid());
    EXPECT_GE(sync->lastPullAt(), before);
    EXPECT_FALSE(sync->isPulling());
    EXPECT_TRUE(sync->lastError().isNull());

    // The next pull starts from the saved since value, without a cursor.
    fake.clearRequests();
    // Added after the since value was saved, so the next feed is a single short page and the store
    // grows from 450 to 451.
    addPrompt(QStringLiteral("Later"));
    pull();
    const QList<FakeRequest> next = feedRequests();
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].queryValue(QStringLiteral("since")), *since);
    EXPECT_FALSE(next[0].hasQueryValue(QStringLiteral("cursor")));
    EXPECT_EQ(store->allPrompts().size(), 451);
}

// A page and the position after it are one commit: the stored position can never point past
// records the store does not hold, nor before records it holds.
TEST_F(ChangePullTest, EachPageIsCommittedTogetherWithItsPosition) {
    addPrompts(450);
    struct Commit {
        qsizetype prompts;
        QStringList metadata;
    };
    QList<Commit> commits;
    // Adds one entry for each change signal, so a position saved in a commit of its own would show
    // up as a fourth entry. Inserted, updated and deleted keys are pooled because the cursor is
    // inserted, then updated, then deleted over the three pages.
    QObject::connect(store.get(), &LibraryStore::changed, [&](const StoreChanges& changes) {
        QStringList keys = changes.metadata.inserted + changes.metadata.updated + changes.metadata.deleted;
        // The pooled order depends on how each key was changed, so both sides of the comparison
        // are sorted.
        keys.sort();
        commits.append({changes.prompts.inserted.size() + changes.prompts.updated.size(), keys});
    });
    pull();
    ASSERT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    ASSERT_EQ(commits.size(), 3);
    EXPECT_EQ(commits[0].prompts, 200);
    EXPECT_EQ(commits[0].metadata, QStringList{cursorKey});
    EXPECT_EQ(commits[1].prompts, 200);
    EXPECT_EQ(commits[1].metadata, QStringList{cursorKey});
    EXPECT_EQ(commits[2].prompts, 50);
    // The final commit both drops the cursor and saves since, so there is no moment at which the
    // store holds the whole feed but neither position.
    QStringList last{cursorKey, sinceKey};
    last.sort();
    EXPECT_EQ(commits[2].metadata, last);
}

// The store refusing one record of the second page keeps that whole page out, position included:
// the next pull reads the same page again and completes it.
TEST_F(ChangePullTest, APageTheStoreRefusesLeavesNeitherItsRecordsNorItsPosition) {
    addPrompts(300);
    // The count is taken before each insert, so the first page's 200 rows pass and the 251st row
    // is refused, halfway through the second page. ABORT backs out only the failing statement, so
    // the rows already inserted from that page disappear only if the whole page is rolled back.
    m_temp.execSql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"CachedPrompt\" WHEN "
                                  "(SELECT COUNT(*) FROM \"CachedPrompt\") >= 250 BEGIN SELECT "
                                  "RAISE(ABORT, 'planted failure'); END"));
    pull();
    EXPECT_FALSE(sync->lastError().isNull());
    EXPECT_EQ(store->allPrompts().size(), 200);
    const std::optional<QString> c1 = store->metadata(cursorKey);
    ASSERT_TRUE(c1.has_value());
    restart();
    EXPECT_EQ(store->allPrompts().size(), 200);
    EXPECT_EQ(store->metadata(cursorKey), c1);

    // The trigger has to go first: the repeated page would otherwise fail at the 251st row again.
    m_temp.execSql(QStringLiteral("DROP TRIGGER refuse"));
    fake.clearRequests();
    pull();
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    EXPECT_EQ(feedRequests().at(0).queryValue(QStringLiteral("cursor")), c1);
    EXPECT_EQ(store->allPrompts().size(), 300);
    EXPECT_FALSE(store->metadata(cursorKey).has_value());
}

// A feed may name one record several times in a page: it is fetched once and every item is
// applied in feed order (here a deletion between two updates leaves the record live).
TEST_F(ChangePullTest, ARecordNamedSeveralTimesInAPageIsFetchedOnce) {
    const qint64 a = addPrompt(QStringLiteral("A"));
    const qint64 b = addPrompt(QStringLiteral("B"));
    // A is named three times (live, deleted, live) and B twice. The null cursor makes this the
    // last page, so the pull ends after it.
    const QByteArray page = QStringLiteral(R"({"items":[
        {"kind":"prompt","id":%1,"deleted":false},
        {"kind":"prompt","id":%2,"deleted":false},
        {"kind":"prompt","id":%1,"deleted":true,"content_updated_at":"2026-01-01T00:00:00Z"},
        {"kind":"prompt","id":%1,"deleted":false},
        {"kind":"prompt","id":%2,"deleted":false}],
        "cursor":null,"nextSince":"2026-01-02T00:00:00.000Z"})")
                                .arg(a)
                                .arg(b)
                                .toUtf8();
    // Only one request gets this body, the feed request that opens the pull; the record fetches
    // that follow reach the prompts added above.
    fake.answerNext(1, 200, page);
    pull();
    ASSERT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    // Counted by path and compared as a whole map, so a second fetch of A or B fails the test, and
    // so does a fetch of any other prompt.
    QMap<QByteArray, int> gets;
    for (const FakeRequest& request : fake.requests()) {
        if (request.method == "GET" && request.path.startsWith("/api/prompts/"))
            ++gets[request.path];
    }
    EXPECT_EQ(gets, (QMap<QByteArray, int>{{QByteArray("/api/prompts/") + QByteArray::number(a), 1},
                                           {QByteArray("/api/prompts/") + QByteArray::number(b), 1}}));
    ASSERT_TRUE(cachedPrompt(a));
    EXPECT_EQ(cachedPrompt(a)->title(), QStringLiteral("A"));
    EXPECT_FALSE(cachedPrompt(a)->isSoftDeleted());
    ASSERT_TRUE(cachedPrompt(b));
}

// A missing nextSince must neither erase nor replace the saved value, and the pull still counts as
// complete: the cursor is cleared and lastPullAt is set.
TEST_F(ChangePullTest, LastPageWithoutNextSinceKeepsTheFormerSince) {
    addPrompts(3);
    // Early enough that all three prompts still count as changed after it.
    const QString former = QStringLiteral("1970-01-01T00:00:00.000+00:00");
    store->setMetadata(former, sinceKey);
    api->editPage = [](SyncDelta& page) { page.nextSince.reset(); };
    pull();
    EXPECT_EQ(store->metadata(sinceKey), former);
    EXPECT_FALSE(store->metadata(cursorKey).has_value());
    EXPECT_TRUE(sync->lastPullAt().isValid());
    EXPECT_EQ(store->allPrompts().size(), 3);
}

// The first page stays committed with its cursor, so the retry asks only for what is left: 450 -
// 200 = 250 records, in two requests.
TEST_F(ChangePullTest, ResumesAtThePageThatFailed) {
    addPrompts(450);
    // The second page's request fails as the service's 503 would (it travels beside the first
    // page's record fetches, so the fault is put on the request itself).
    api->beforeFeedRequest = [&](int n) {
        // Feed requests are numbered from 1, so the first page goes through and the request for
        // the second one throws.
        if (n == 2)
            throw APIError::serverError(QStringLiteral("Request failed (503)"), 503);
    };
    pull();
    EXPECT_EQ(sync->lastError(), QStringLiteral("Request failed (503)"));
    EXPECT_FALSE(sync->isPulling());
    // Set only when a pull reaches its end; a pull that stored 200 records and then failed leaves
    // it invalid.
    EXPECT_FALSE(sync->lastPullAt().isValid());
    EXPECT_EQ(store->allPrompts().size(), 200);
    const std::optional<QString> c1 = store->metadata(cursorKey);
    ASSERT_TRUE(c1.has_value());
    EXPECT_FALSE(store->metadata(sinceKey).has_value());

    api->beforeFeedRequest = nullptr;
    fake.clearRequests();
    pull();
    const QList<FakeRequest> feed = feedRequests();
    ASSERT_EQ(feed.size(), 2);
    EXPECT_EQ(feed[0].queryValue(QStringLiteral("cursor")), *c1);
    EXPECT_FALSE(feed[0].hasQueryValue(QStringLiteral("since")));
    EXPECT_TRUE(sync->lastError().isNull());
    EXPECT_TRUE(sync->lastPullAt().isValid());
    EXPECT_EQ(store->allPrompts().size(), 450);
    EXPECT_FALSE(store->metadata(cursorKey).has_value());
    EXPECT_TRUE(store->metadata(sinceKey).has_value());
}

// Runs one pull over a mix of updated, trashed, purged, unknown and wrongly cased items, then
// checks both the resulting records and which fetches they cost.
TEST_F(ChangePullTest, AppliesEachKindOfItem) {
    const qint64 kept = addPrompt(QStringLiteral("Kept"));
    const qint64 trashed = addPrompt(QStringLiteral("Trashed"));
    const qint64 purged = addPrompt(QStringLiteral("Purged"));
    const qint64 deletedNoStamp = addPrompt(QStringLiteral("Deleted without stamp"));
    const qint64 otherCase = addPrompt(QStringLiteral("Other case"));
    const qint64 keptCollection = addCollection(QStringLiteral("Kept"));
    const qint64 trashedCollection = addCollection(QStringLiteral("Trashed"));
    const qint64 purgedCollection = addCollection(QStringLiteral("Purged"));
    // Puts all eight records in the store first, so the second pull has to change or remove
    // existing records rather than merely not add them.
    pull();
    ASSERT_EQ(store->allPrompts().size(), 5);
    ASSERT_EQ(store->allCollections().size(), 3);

    QCoro::waitFor(api->updatePrompt(kept, QJsonObject{{"title", "Kept, renamed"}}, std::nullopt));
    QCoro::waitFor(api->deletePrompt(trashed));
    QCoro::waitFor(api->deletePrompt(purged));
    QCoro::waitFor(api->permanentlyDeletePrompt(purged));
    QCoro::waitFor(api->updateCollection(keptCollection, QJsonObject{{"name", "Kept, renamed"}}));
    QCoro::waitFor(api->deleteCollection(trashedCollection));
    QCoro::waitFor(api->deleteCollection(purgedCollection));
    QCoro::waitFor(api->permanentlyDeleteCollection(purgedCollection));
    fake.addStitch(account.userId, QStringLiteral("A stitch"), {kept});

    QList<SyncDelta::Item> served;
    // Extends the page after it has been decoded, with items the service would not send by itself:
    // an unknown kind, two kinds in the wrong case, and a deletion of a prompt that is still live
    // on the service.
    api->editPage = [&](SyncDelta& page) {
        // Leaves contentUpdatedAt unset, which is what the deletion without a stamp relies on.
        auto item = [](const QString& kind, qint64 id, bool deleted) {
            SyncDelta::Item i;
            i.kind = kind;
            i.id = id;
            i.deleted = deleted;
            return i;
        };
        page.items.append(item(QStringLiteral("template"), 4242, false));
        page.items.append(item(QStringLiteral("Prompt"), otherCase, false));
        page.items.append(item(QStringLiteral("COLLECTION"), keptCollection, false));
        page.items.append(item(QStringLiteral("prompt"), deletedNoStamp, true));
        // Copied after the additions, so later lookups see the same items the pull was given.
        served = page.items;
    };
    // Drops the pull and the edits above from the log, since the fetch list below is compared in
    // full.
    fake.clearRequests();
    pull();
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();

    // Kinds are compared exactly, so the "Prompt" and "COLLECTION" items are not mistaken for real
    // ones. A missing item marks the test as failed and returns a blank one, so the remaining
    // checks still run.
    auto servedItem = [&](const QString& kind, qint64 id) {
        for (const SyncDelta::Item& i : served)
            if (i.kind == kind && i.id == id)
                return i;
        ADD_FAILURE() << "no item " << kind.toStdString() << " " << id;
        return SyncDelta::Item{};
    };
    EXPECT_EQ(cachedPrompt(kept)->title(), QStringLiteral("Kept, renamed"));
    ASSERT_TRUE(cachedPrompt(trashed));
    // The deletion time comes from the feed item, not from the local clock.
    EXPECT_EQ(cachedPrompt(trashed)->deletedAt(),
              servedItem(QStringLiteral("prompt"), trashed).contentUpdatedAt);
    // A purged record leaves the store altogether, while a trashed one stays with its deletion
    // time.
    EXPECT_FALSE(cachedPrompt(purged));
    EXPECT_EQ(cachedCollection(keptCollection)->name(), QStringLiteral("Kept, renamed"));
    ASSERT_TRUE(cachedCollection(trashedCollection));
    EXPECT_EQ(cachedCollection(trashedCollection)->deletedAt(),
              servedItem(QStringLiteral("collection"), trashedCollection).contentUpdatedAt);
    EXPECT_FALSE(cachedCollection(purgedCollection));

    // Without a content stamp the deletion time is now, in whole seconds, UTC.
    const std::optional<QString> now = cachedPrompt(deletedNoStamp)->deletedAt();
    ASSERT_TRUE(now.has_value());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(*now)
                    .hasMatch())
        << now->toStdString();
    // Allows five seconds either way between the stamp and this check, as the stamp has lost its
    // fractions of a second.
    EXPECT_LE(std::abs(QDateTime::fromString(*now, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())), 5);

    // Only the live prompt and the live collection were fetched; stitch, template and wrongly
    // cased kinds cost nothing.
    QStringList fetches;
    for (const QString& line : requestLines())
        if (!line.startsWith(QStringLiteral("GET /api/sync/changes")))
            fetches.append(line);
    // A prompt is fetched by its id, but a collection is refreshed through the full collection
    // list.
    EXPECT_EQ(fetches, (QStringList{QStringLiteral("GET /api/prompts/%1").arg(kept),
                                    QStringLiteral("GET /api/collections")}));
    EXPECT_EQ(cachedPrompt(otherCase)->title(), QStringLiteral("Other case"));
}

// A record the feed names but the service no longer has must not stop every later pull.
TEST_F(ChangePullTest, SoftDeletesRecordsThatAreGoneOnTheService) {
    const qint64 gone = addPrompt(QStringLiteral("Gone"));
    const qint64 goneCollection = addCollection(QStringLiteral("Gone"));
    // Both records must be in the store before they vanish from the service; otherwise there would
    // be nothing local to mark as deleted.
    pull();
    QCoro::waitFor(api->deletePrompt(gone));
    QCoro::waitFor(api->permanentlyDeletePrompt(gone));
    QCoro::waitFor(api->deleteCollection(goneCollection));
    QCoro::waitFor(api->permanentlyDeleteCollection(goneCollection));
    const qint64 after = addPrompt(QStringLiteral("After"));

    const QString stamp = QStringLiteral("2026-01-02T03:04:05.000Z");
    // Turning the purged items back into live ones makes the pull try to fetch records that no
    // longer exist.
    api->editPage = [&](SyncDelta& page) {
        // The feed still reports both as live records.
        for (SyncDelta::Item& item : page.items) {
            if (item.id == gone || item.id == goneCollection) {
                item.deleted = false;
                item.purged = false;
                item.contentUpdatedAt = stamp;
            }
        }
    };
    pull();
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    EXPECT_TRUE(sync->lastPullAt().isValid());
    ASSERT_TRUE(cachedPrompt(gone));
    // The feed item's stamp becomes the deletion time, just as for an ordinary deletion.
    EXPECT_EQ(cachedPrompt(gone)->deletedAt(), stamp);
    ASSERT_TRUE(cachedCollection(goneCollection));
    EXPECT_EQ(cachedCollection(goneCollection)->deletedAt(), stamp);
    EXPECT_TRUE(cachedPrompt(after));
}

// Unlike a page the store refuses, a failed fetch keeps the items before it: First is updated,
// while Failing and everything after it stay as they were.
TEST_F(ChangePullTest, OtherFetchErrorsStopThePullAtTheirItem) {
    const qint64 first = addPrompt(QStringLiteral("First"));
    const qint64 failing = addPrompt(QStringLiteral("Failing"));
    const qint64 third = addPrompt(QStringLiteral("Third"));
    pull();
    const std::optional<QString> since = store->metadata(sinceKey);

    QCoro::waitFor(api->updatePrompt(first, QJsonObject{{"title", "First v2"}}, std::nullopt));
    QCoro::waitFor(api->updatePrompt(failing, QJsonObject{{"title", "Failing v2"}}, std::nullopt));
    QCoro::waitFor(api->updatePrompt(third, QJsonObject{{"title", "Third v2"}}, std::nullopt));
    api->failPromptIds.insert(failing);
    pull();
    EXPECT_EQ(sync->lastError(), QStringLiteral("Request failed (500)"));
    EXPECT_EQ(cachedPrompt(first)->title(), QStringLiteral("First v2"));
    EXPECT_EQ(cachedPrompt(failing)->title(), QStringLiteral("Failing"));
    EXPECT_EQ(cachedPrompt(third)->title(), QStringLiteral("Third"));
    // The position does not move, so the next pull is served the same changes again. Applying
    // First v2 a second time does no harm.
    EXPECT_EQ(store->metadata(sinceKey), since);

    api->failPromptIds.clear();
    pull();
    EXPECT_TRUE(sync->lastError().isNull());
    EXPECT_EQ(cachedPrompt(third)->title(), QStringLiteral("Third v2"));
}

// The second call must finish without a request of its own and without disturbing the pull in
// progress.
TEST_F(ChangePullTest, PullWhilePullingReturnsAtOnce) {
    addPrompts(5);
    QSignalSpy pulling(sync.get(), &SyncCoordinator::isPullingChanged);
    // A QCoro task runs as soon as it is called, up to its first suspension, so isPulling() is
    // already true before anything is awaited.
    QCoro::Task<> first = sync->pullDeltas();
    EXPECT_TRUE(sync->isPulling());
    QCoro::Task<> second = sync->pullDeltas();
    EXPECT_TRUE(second.isReady());
    QCoro::waitFor(first);
    // One signal for the start and one for the end, both from the first pull; the call that
    // returned at once adds none.
    EXPECT_EQ(pulling.count(), 2);
    EXPECT_EQ(api->feedRequests, 1);
    EXPECT_EQ(store->allPrompts().size(), 5);
}

TEST_F(ChangePullTest, NewPullClearsTheLastError) {
    // Fails a single request, so the second pull below succeeds.
    fake.failNext(1, 500);
    pull();
    EXPECT_FALSE(sync->lastError().isNull());
    QSignalSpy errors(sync.get(), &SyncCoordinator::lastErrorChanged);
    QCoro::Task<> running = sync->pullDeltas();
    // The old error goes when the pull starts, not when it succeeds, so this is checked before
    // waiting.
    EXPECT_TRUE(sync->lastError().isNull());
    QCoro::waitFor(running);
    // The one signal is the change from the old error to none; a successful end does not raise
    // another.
    EXPECT_EQ(errors.count(), 1);
}

// A pulled record must not undo a local change whose operation is still owed to the service (or
// waits on a conflict); once the operation has failed for good, the service's version wins again.
TEST_F(ChangePullTest, KeepsLocalChangesWhoseOperationsAreStillOwed) {
    const qint64 parent = addCollection(QStringLiteral("Parent"));
    const qint64 moved = addCollection(QStringLiteral("Moved"));
    const qint64 edited = addPrompt(QStringLiteral("Service title"));
    const qint64 restored = addPrompt(QStringLiteral("Restored here"));
    pull();
    // Deleted on the service and pulled again, so that the store holds a deletion for the local
    // restore to undo.
    fake.deletePrompt(account.userId, restored);
    pull();

    // Changes the cached records directly; the operations queued next are what tells the pull that
    // these changes are still owed.
    store->transaction([&] {
        cachedCollection(moved)->setParentId(parent);
        cachedPrompt(edited)->setTitle(QStringLiteral("Local title"));
        cachedPrompt(restored)->setDeletedAt(std::nullopt);
    });
    const WriteOpPtr restore = enqueue(WriteOpKind::promptRestore, restored);
    const WriteOpPtr move =
        enqueue(WriteOpKind::collectionUpdate, moved, {{QStringLiteral("parentId"), parent}});
    const WriteOpPtr edit = enqueue(WriteOpKind::promptUpdate, edited,
                                    {{QStringLiteral("title"), QStringLiteral("Local title")}});
    // Puts one of the three in conflict, so that state is covered beside operations still waiting
    // in the queue.
    edit->setStatus(WriteOpStatus::conflict);
    store->saveOpUpdate();

    // Read the whole feed again: both records come back as the service has them.
    store->setMetadata(std::nullopt, sinceKey);
    pull();
    ASSERT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    EXPECT_EQ(cachedCollection(moved)->parentId(), std::optional<qint64>(parent));
    EXPECT_EQ(cachedPrompt(edited)->title(), QStringLiteral("Local title"));
    EXPECT_FALSE(cachedPrompt(restored)->deletedAt().has_value());

    // A failed operation no longer shields its record. The since value is cleared once more
    // because the pull above saved a new one, and unchanged records would not be listed after it.
    for (const WriteOpPtr& op : {move, edit, restore})
        op->setStatus(WriteOpStatus::failed);
    store->saveOpUpdate();
    store->setMetadata(std::nullopt, sinceKey);
    pull();
    // The collection never got a parent on the service, so the service's version takes the local
    // parent away.
    EXPECT_EQ(cachedCollection(moved)->parentId(), std::nullopt);
    EXPECT_EQ(cachedPrompt(edited)->title(), QStringLiteral("Service title"));
    EXPECT_TRUE(cachedPrompt(restored)->deletedAt().has_value());
}

// A hostile or broken feed that hands back a position already read ends the pull with an error
// instead of asking for the same page forever; the next pull starts over and works again.
TEST_F(ChangePullTest, FeedRepeatingAPositionEndsThePullWithAnError) {
    const qint64 kept = addPrompt(QStringLiteral("Kept"));
    // Each answer is an empty page with the same cursor. The first "again" is a new position; the
    // second answer hands it back, so the pull must stop by its second request, far short of the
    // 40 answers prepared.
    fake.answerNext(40, 200, R"({"items":[],"cursor":"again"})");
    pull();
    EXPECT_LE(feedRequests().size(), 2);
    EXPECT_FALSE(sync->lastError().isNull());
    EXPECT_FALSE(sync->isPulling());
    // The repeated cursor is not kept; if it were, the next pull would resume from it instead of
    // starting over.
    EXPECT_FALSE(store->metadata(cursorKey).has_value());

    // Prepared answers are still left over, and the next pull would be given the repeating page
    // again.
    fake.clearFaults();
    pull();
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    EXPECT_TRUE(cachedPrompt(kept));
}

} // namespace
} // namespace cadrel::test
