/*
 * Runs the library store against a real file and checks what was written by opening another store
 * on it. A store hands out one shared object per row; edits to that object are staged until a
 * save, a transaction or one of the store's own writing calls commits them. The tests follow this
 * through upserts, list order, deletions, the write queue, metadata, reading ahead and clearing.
 * Many expectations are therefore made twice, on the live store and on a freshly opened one, since
 * the first could be right in memory while the file is not.
 */
#include "core/store/LibraryStore.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/StoreError.h"
#include "tests/store/StoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::collectionRecord;
using cadrel::test::promptRecord;

namespace {

// Stores opened with openStore() within one test share one file, which is what lets a second store
// stand in for a restart.
class LibraryStoreTest : public cadrel::test::StoreFixture {};

// Keeps the list's order, so comparing two results checks the sorting as well as the membership.
QList<qint64> ids(const QList<CachedPromptPtr>& prompts) {
    QList<qint64> list;
    for (const auto& p : prompts)
        list << p->id();
    return list;
}

// The target is repeated in the payload so that an operation read back can be recognised by
// either. The creation time is replaced after construction, letting a test queue operations with
// any clock it likes.
WriteOpPtr newOp(qint64 target, const QDateTime& createdAt) {
    auto op = std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptUpdate, target,
                                        QJsonObject{{"n", target}}, std::nullopt);
    op->setCreatedAt(createdAt);
    return op;
}

} // namespace

TEST_F(LibraryStoreTest, UpsertInsertsNewPromptWithLocalDefaults) {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    {
        // This store is closed at the end of the block, so the values checked below come from the
        // file and not from objects still in memory.
        auto store = openStore();
        store->upsertFromServer(promptRecord(1, R"("prompt":"Dear {{name}}","tags":["a","b"])"));
        store->upsertFromServer(promptRecord(2, R"("output":"sample","sharePasswordProtected":true)"));
    }
    auto store = openStore();
    const CachedPromptPtr one = store->prompt(1);
    ASSERT_TRUE(one);
    // One millisecond of slack between the time taken here and the one read back.
    EXPECT_GE(one->localModifiedAt(), before.addMSecs(-1));
    EXPECT_FALSE(one->lastUsedAt());
    EXPECT_EQ(one->syncState(), SyncState::synced);
    EXPECT_FALSE(one->outputJSON());
    EXPECT_FALSE(one->sharePasswordProtected());
    EXPECT_TRUE(one->hasVariables());
    EXPECT_EQ(one->tags(), QStringList({"a", "b"}));
    EXPECT_EQ(one->uuid(), std::nullopt);
    EXPECT_EQ(one->createdAt(), "2026-01-02T03:04:05Z");

    const CachedPromptPtr two = store->prompt(2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->outputJSON(), "\"sample\"");
    EXPECT_TRUE(two->sharePasswordProtected());
    EXPECT_FALSE(two->hasVariables());
}

TEST_F(LibraryStoreTest, UpsertUpdatesCachedPromptAndMarksItSynced) {
    auto store = openStore();
    store->upsertFromServer(promptRecord(1, R"("uuid":"first")"));
    const CachedPromptPtr cached = store->prompt(1);
    const QDateTime used = QDateTime::fromMSecsSinceEpoch(1234567, Qt::UTC);
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(7654321, Qt::UTC);
    // The edit and its queued write are committed together, as one unit of work.
    store->transaction([&] {
        cached->setTitle("Local edit");
        cached->setLastUsedAt(used);
        cached->setLocalModifiedAt(modified);
        cached->setSyncState(SyncState::pendingUpdate);
        store->enqueue(newOp(1, QDateTime::currentDateTimeUtc()));
    });

    // The service's record wins over the unsent local title and marks the row synced, yet the
    // queued write is left in place. The uuid stays "first", because an update never replaces the
    // row's identity, and the two local times are untouched.
    store->upsertFromServer(promptRecord(1, R"("title":"From service","uuid":"second")"));
    EXPECT_EQ(store->prompt(1), cached) << "one object per stored row";
    EXPECT_EQ(cached->title(), "From service");
    EXPECT_EQ(cached->uuid(), "first");
    EXPECT_EQ(cached->syncState(), SyncState::synced);
    EXPECT_EQ(cached->lastUsedAt(), used);
    EXPECT_EQ(cached->localModifiedAt(), modified);
    EXPECT_EQ(store->pendingWriteOps().size(), 1) << "the queued write stays";

    auto reopened = openStore();
    EXPECT_EQ(reopened->prompt(1)->title(), "From service");
    EXPECT_EQ(reopened->prompt(1)->syncStateRaw(), "synced");
    EXPECT_EQ(reopened->allPrompts().size(), 1);
}

TEST_F(LibraryStoreTest, CollectionUpsertInsertThenUpdate) {
    auto store = openStore();
    store->upsertFromServer(collectionRecord(4, R"("sortOrder":2,"icon":"x","createdAt":"c1")"));
    const CachedCollectionPtr cached = store->collection(4);
    ASSERT_TRUE(cached);
    // Set when the row was inserted; the second upsert must not move it.
    const QDateTime created = cached->localModifiedAt();
    cached->setSyncState(SyncState::pendingUpdate);
    store->save();
    store->upsertFromServer(collectionRecord(4, R"("name":"Renamed","sortOrder":1,"createdAt":"c2")"));
    auto reopened = openStore();
    const CachedCollectionPtr c = reopened->collection(4);
    EXPECT_EQ(c->name(), "Renamed");
    EXPECT_FALSE(c->icon());
    EXPECT_EQ(c->createdAt(), "c1");
    EXPECT_EQ(c->localModifiedAt(), created);
    EXPECT_EQ(c->syncState(), SyncState::synced);
}

TEST_F(LibraryStoreTest, ListsFilterSoftDeletedAndSortLocally) {
    auto store = openStore();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    store->transaction([&] {
        for (qint64 id : {1, 2, 3, 4})
            store->upsertFromServer(promptRecord(id));
        // Upserting stamps the current time, so the times are set by hand afterwards to give a
        // known order.
        store->prompt(1)->setLocalModifiedAt(now.addSecs(-3600));
        store->prompt(2)->setLocalModifiedAt(now.addSecs(-60));
        store->prompt(3)->setLocalModifiedAt(now.addSecs(-30));
        store->prompt(4)->setLocalModifiedAt(now);
    });
    // An empty deletion time must hide the prompt just as a real one does.
    store->markPromptDeleted(3, "");
    store->markPromptDeleted(4, "2026-01-01T00:00:00Z");
    // Newest change first: prompt 2 changed 60 seconds ago and prompt 1 an hour ago. With the
    // deleted ones included, 4 (now) and 3 (30 seconds ago) come before them.
    EXPECT_EQ(ids(store->allPrompts()), QList<qint64>({2, 1}));
    EXPECT_EQ(ids(store->allPrompts(true)), QList<qint64>({4, 3, 2, 1}));
    auto reopened = openStore();
    EXPECT_EQ(ids(reopened->allPrompts()), QList<qint64>({2, 1}));
    EXPECT_EQ(reopened->prompt(3)->deletedAt(), "");

    // Collections sort by ascending sort order, not by id: 11 has 1, 12 has 2 and 10 has 3. With
    // 12 deleted, 11 and 10 remain.
    for (auto [id, order] : {std::pair{10, 3}, {11, 1}, {12, 2}})
        store->upsertFromServer(collectionRecord(id, "\"sortOrder\":" + QByteArray::number(order)));
    store->markCollectionDeleted(12, "");
    QList<qint64> collectionIds;
    for (const auto& c : store->allCollections())
        collectionIds << c->id();
    EXPECT_EQ(collectionIds, QList<qint64>({11, 10}));
    EXPECT_EQ(store->allCollections(true).size(), 3);
}

// The list order is kept across saves rather than sorted per read; after any mix of saves it must
// equal the order a freshly opened store sorts from the file (ties on the change time included).
TEST_F(LibraryStoreTest, ListOrderFollowsEverySaveAsAFreshReadSortsIt) {
    auto store = openStore();
    const QDateTime base = QDateTime::currentDateTimeUtc();
    // A fixed seed, so a failing step comes up again on the next run.
    QRandomGenerator rng(11);
    qint64 nextId = 1;
    const auto randomPrompt = [&] {
        // Soft-deleted prompts are included, so they too get changed, restored and removed.
        const QList<CachedPromptPtr> every = store->allPrompts(true);
        return every.at(rng.bounded(int(every.size())));
    };
    const auto change = [&](int action) {
        // With no prompt left to pick, every action becomes an insert.
        if (action == 0 || store->allPrompts(true).isEmpty()) {
            store->upsertFromServer(promptRecord(nextId));
            // Only twelve different seconds are possible, so many prompts tie on the change time
            // and the tie rule is tested too. The prompt just upserted must be found here before
            // the surrounding transaction commits.
            store->prompt(nextId++)->setLocalModifiedAt(base.addSecs(rng.bounded(12)));
            return;
        }
        const CachedPromptPtr p = randomPrompt();
        if (action == 1)
            p->setLocalModifiedAt(base.addSecs(rng.bounded(12)));
        else if (action == 2)
            p->setDeletedAt(p->deletedAt() ? std::nullopt : std::optional<QString>("2026-01-01T00:00:00Z"));
        else if (action == 3)
            store->remove(p);
        else
            store->upsertFromServer(promptRecord(p->id(), R"("title":"again")"));
    };
    for (int step = 0; step < 400; ++step) {
        // Single saves and bursts of several changes in one commit, large ones too.
        const int burst = step % 10 == 0 ? 1 + rng.bounded(40) : 1;
        // Every tenth step makes 1 to 40 changes in one commit and the others make one, so the
        // kept order is updated both for single rows and for many at once.
        store->transaction([&] {
            for (int i = 0; i < burst; ++i)
                change(rng.bounded(5));
        });
        // Opening a store and sorting afresh is only done on every twentieth step: 19, 39 and so
        // on up to 399, which is also the last.
        if (step % 20 != 19)
            continue;
        auto fresh = openStore();
        ASSERT_EQ(ids(store->allPrompts(true)), ids(fresh->allPrompts(true))) << "step " << step;
        ASSERT_EQ(ids(store->allPrompts()), ids(fresh->allPrompts())) << "step " << step;
    }
    // A rolled-back unit of work leaves the order as it was.
    const QList<qint64> before = ids(store->allPrompts(true));
    // A year ahead would put the prompt at the head of the list if the change survived. The
    // exception must pass through the transaction to the caller after the staged change is undone.
    EXPECT_THROW(store->transaction([&] {
        randomPrompt()->setLocalModifiedAt(base.addYears(1));
        throw StoreError("abandoned");
    }),
                 StoreError);
    EXPECT_EQ(ids(store->allPrompts(true)), before);
}

TEST_F(LibraryStoreTest, DeletesAndTouchOfUnknownIdsSucceedQuietly) {
    auto store = openStore();
    // Counts commits: the signal would give away a write made for a row that doesn't exist.
    QSignalSpy spy(store.get(), &LibraryStore::changed);
    store->touchLastUsed(404, QDateTime::currentDateTimeUtc());
    store->hardDeletePrompt(404);
    store->markPromptDeleted(404, "x");
    store->hardDeleteCollection(404);
    store->markCollectionDeleted(404, "x");
    EXPECT_EQ(spy.count(), 0) << "nothing was staged, so no commit";

    store->upsertFromServer(promptRecord(1));
    store->upsertFromServer(collectionRecord(2));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(99000, Qt::UTC);
    store->touchLastUsed(1, at);
    // No save() in between, so touching the time commits by itself.
    EXPECT_EQ(openStore()->prompt(1)->lastUsedAt(), at);
    store->hardDeletePrompt(1);
    store->hardDeleteCollection(2);
    EXPECT_FALSE(store->prompt(1));
    auto reopened = openStore();
    EXPECT_FALSE(reopened->prompt(1));
    EXPECT_TRUE(reopened->allCollections(true).isEmpty());
}

TEST_F(LibraryStoreTest, SoftDeleteLeavesSyncStateAndLocalTime) {
    auto store = openStore();
    store->upsertFromServer(promptRecord(1));
    auto p = store->prompt(1);
    // Staged but not saved here. The commit made by markPromptDeleted carries it along, which is
    // why the reopened store sees pendingUpdate.
    p->setSyncState(SyncState::pendingUpdate);
    const QDateTime modified = p->localModifiedAt();
    store->markPromptDeleted(1, "2026-05-05T05:05:05Z");
    auto reopened = openStore();
    EXPECT_EQ(reopened->prompt(1)->deletedAt(), "2026-05-05T05:05:05Z");
    EXPECT_EQ(reopened->prompt(1)->syncState(), SyncState::pendingUpdate);
    EXPECT_EQ(reopened->prompt(1)->localModifiedAt(), modified);
}

// The queue's order is the order operations were queued, whatever the clock said at each (it may
// have been set back between two of them), across reopening and deletions.
TEST_F(LibraryStoreTest, PendingOpsInTheOrderQueuedWhateverTheirTimes) {
    auto store = openStore();
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    // Queued out of time order; three share one millisecond.
    store->enqueue(newOp(3, t0.addMSecs(5)));
    // Operations 1 and 2 share a time, so only the order of queueing can separate them; operation
    // 3, queued first, has a later time than both.
    store->enqueue(newOp(1, t0));
    store->enqueue(newOp(2, t0));
    // These three are the earliest by the clock but must not appear among the pending ones. The
    // last has a raw status differing only in case, which shows that the match is exact.
    auto conflicted = store->enqueue(newOp(90, t0.addMSecs(-10)));
    conflicted->setStatus(WriteOpStatus::conflict);
    auto failed = store->enqueue(newOp(91, t0.addMSecs(-10)));
    failed->setStatusRaw("failed");
    auto odd = store->enqueue(newOp(92, t0.addMSecs(-10)));
    odd->setStatusRaw("Pending");
    // The statuses were changed after enqueue had already stored the operations, so they need a
    // save of their own.
    store->saveOpUpdate();
    store->transaction([&] {
        // Two operations queued in one commit must keep their order as well.
        store->enqueue(newOp(4, t0.addMSecs(5)));
        store->enqueue(newOp(5, t0.addMSecs(5)));
    });

    const auto targets = [](const QList<WriteOpPtr>& ops) {
        QList<qint64> list;
        for (const auto& op : ops)
            list << op->targetId().value_or(-1);
        return list;
    };
    // Sorting by time would give 1 and 2 before 3. The five pending operations and the three above
    // make the eight in the file.
    const QList<qint64> expected{3, 1, 2, 4, 5};
    EXPECT_EQ(targets(store->pendingWriteOps()), expected);
    auto reopened = openStore();
    EXPECT_EQ(targets(reopened->pendingWriteOps()), expected);
    EXPECT_EQ(reopened->allWriteOps().size(), 8);

    const auto first = reopened->pendingWriteOps().first();
    first->setAttempts(first->attempts() + 1);
    first->setLastError(QString("offline"));
    reopened->saveOpUpdate();
    // Index 1 is the operation for target 1, so 3, 2, 4 and 5 remain.
    reopened->deleteOp(reopened->pendingWriteOps().at(1));
    auto third = openStore();
    EXPECT_EQ(targets(third->pendingWriteOps()), QList<qint64>({3, 2, 4, 5}));
    EXPECT_EQ(third->pendingWriteOps().first()->attempts(), 1);
    EXPECT_EQ(third->pendingWriteOps().first()->lastError(), "offline");
    EXPECT_EQ(third->pendingWriteOps().first()->payload(), QJsonObject({{"n", 3}}));
    EXPECT_EQ(third->pendingWriteOps().first()->createdAt(), t0.addMSecs(5));
    // The last one deleted, a new one queued with the clock an hour back still comes last.
    third->deleteOp(third->pendingWriteOps().last());
    third->enqueue(newOp(6, t0.addMSecs(-3600'000)));
    EXPECT_EQ(targets(openStore()->pendingWriteOps()), QList<qint64>({3, 2, 4, 6}));
}

TEST_F(LibraryStoreTest, MetadataSetReplaceRemove) {
    auto store = openStore();
    QSignalSpy spy(store.get(), &LibraryStore::changed);
    // Removing a key that was never set stages nothing, so no change is announced.
    store->setMetadata(std::nullopt, KVMetadataKey::inFlightCursor);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(store->metadata(KVMetadataKey::inFlightCursor));

    store->setMetadata(QString("c1"), KVMetadataKey::inFlightCursor);
    // Setting a key again replaces its value; the reopened store must find c2 and not c1.
    store->setMetadata(QString("c2"), KVMetadataKey::inFlightCursor);
    store->setMetadata(QString("s"), KVMetadataKey::lastSyncSince);
    EXPECT_FALSE(store->metadata("Sync.lastSince"));
    {
        auto reopened = openStore();
        EXPECT_EQ(reopened->metadata(KVMetadataKey::inFlightCursor), "c2");
        EXPECT_EQ(reopened->metadata(KVMetadataKey::lastSyncSince), "s");
    }
    // Removal is per key: the other entry must survive it in the file.
    store->setMetadata(std::nullopt, KVMetadataKey::inFlightCursor);
    auto reopened = openStore();
    EXPECT_FALSE(reopened->metadata(KVMetadataKey::inFlightCursor));
    EXPECT_EQ(reopened->metadata(KVMetadataKey::lastSyncSince), "s");
}

// Enough prompts for the read ahead to split the table between threads.
TEST_F(LibraryStoreTest, PromptsReadAheadAreTheOnesAFirstReadFinds) {
    {
        auto store = openStore();
        const QDateTime base = QDateTime::currentDateTimeUtc();
        // One transaction around all 9000 inserts, so they are one commit instead of thousands.
        store->transaction([&] {
            for (qint64 id = 1; id <= 9000; ++id) {
                store->upsertFromServer(promptRecord(id, R"("tags":["a"])"));
                const CachedPromptPtr p = store->prompt(id);
                // Only 97 different times for 9000 prompts, so over ninety share each one. Parts
                // read by different threads must be merged with the same tie order as a plain
                // read.
                p->setLocalModifiedAt(base.addSecs(-(id % 97)));
                if (id % 10 == 0)
                    p->setDeletedAt(QString("2026-01-01T00:00:00Z"));
            }
        });
    }
    // Two stores on the same file, of which only one reads ahead, so any difference in the lists
    // comes from reading ahead.
    const auto plain = openStore();
    const auto ahead = openStore();
    ahead->readPromptsAhead();
    ASSERT_EQ(ids(ahead->allPrompts(true)), ids(plain->allPrompts(true)));
    ASSERT_EQ(ids(ahead->allPrompts()), ids(plain->allPrompts()));
    EXPECT_EQ(ahead->prompt(4321)->tags(), QStringList{"a"});

    // The objects read ahead belong to the store: their changes are saved and read back.
    ahead->prompt(4321)->setTitle("Changed");
    // Saves a change made to an object that was read ahead; were it not tracked by the store, the
    // new title would never reach the file.
    ahead->save();
    EXPECT_EQ(openStore()->prompt(4321)->title(), "Changed");

    // Cleared before anything used them, the rows read ahead are not taken.
    const auto cleared = openStore();
    // Clearing straight after starting the read means rows already fetched must be discarded, or
    // the emptied store would show them again.
    cleared->readPromptsAhead();
    cleared->clear();
    EXPECT_TRUE(cleared->allPrompts(true).isEmpty());
    EXPECT_FALSE(cleared->prompt(1));
}

TEST_F(LibraryStoreTest, ClearEmptiesEveryEntityIncludingUnsavedObjects) {
    auto store = openStore();
    store->clear(); // on an empty store
    store->upsertFromServer(promptRecord(1));
    store->upsertFromServer(collectionRecord(2));
    store->insert(std::make_shared<LocalDraft>(QUuid::createUuid(), 1, "t", "d", "p", OutputType::text,
                                               std::nullopt, QStringList{}, "m", "s", false, false, false));
    store->enqueue(newOp(1, QDateTime::currentDateTimeUtc()));
    store->setMetadata(QString("v"), KVMetadataKey::lastSyncSince);
    // Held across the clear to show what happens to objects a caller still has: the pointer stays
    // valid but the object no longer belongs to the store.
    const CachedPromptPtr kept = store->prompt(1);
    store->upsertFromServer(promptRecord(3));
    // Inserted without a save, so it exists only as a staged object when the store is cleared.
    store->insert(std::make_shared<KVMetadata>("unsaved", "x"));

    QSignalSpy spy(store.get(), &LibraryStore::changed);
    store->clear();
    // One signal for the whole clear, flagged as such, rather than one per kind of entity.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).value<StoreChanges>().cleared);
    EXPECT_FALSE(kept->isInStore());
    // Nothing may stay staged, or the next save would bring the unsaved entry back into the
    // emptied file.
    EXPECT_FALSE(store->hasChanges());
    const auto reopened = openStore();
    // Both the live store and the file must be empty, so the same checks run on each.
    for (LibraryStore* s : {store.get(), reopened.get()}) {
        EXPECT_TRUE(s->allPrompts(true).isEmpty());
        EXPECT_TRUE(s->allCollections(true).isEmpty());
        EXPECT_TRUE(s->allDrafts().isEmpty());
        EXPECT_TRUE(s->allWriteOps().isEmpty());
        EXPECT_FALSE(s->metadata(KVMetadataKey::lastSyncSince));
        EXPECT_FALSE(s->metadata("unsaved"));
    }
}

TEST(LibraryStoreMemory, InMemoryStoreStartsEmptyAndKeepsNothing) {
    {
        // Gone at the end of the block. The second store below has the same configuration and must
        // see nothing of it, so in-memory stores share no data.
        LibraryStore store(LibraryStoreConfig::inMemory());
        EXPECT_TRUE(store.isInMemory());
        store.upsertFromServer(promptRecord(1));
        store.setMetadata(QString("v"), "k");
        EXPECT_EQ(store.allPrompts().size(), 1);
        EXPECT_EQ(store.metadata("k"), "v");
    }
    LibraryStore store(LibraryStoreConfig::inMemory());
    EXPECT_TRUE(store.allPrompts(true).isEmpty());
    EXPECT_FALSE(store.metadata("k"));
}

TEST_F(LibraryStoreTest, TextRoundTripsThroughTheFile) {
    // Mixes letters outside ASCII, an emoji, control characters, quotes and a backslash. The e
    // followed by a combining accent must come back as two characters, not be merged into one.
    const QString body = QString::fromUtf8("Grüße 👋 e\u0301 {{näme}}\n\t\"quoted\" \\ done");
    {
        auto store = openStore();
        QJsonObject extra{{"prompt", body}, {"title", "Ti\u00e9tle"}, {"tags", QJsonArray{"ünï", "a,b"}}};
        // Strips the outer braces, since promptRecord takes bare members: {"a":1} becomes "a":1.
        // Letting the JSON writer build them escapes the quotes and line breaks properly.
        const QByteArray members = QJsonDocument(extra).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        store->upsertFromServer(promptRecord(1, members));
    }
    auto store = openStore();
    const CachedPromptPtr p = store->prompt(1);
    EXPECT_EQ(p->promptText(), body);
    EXPECT_EQ(p->title(), QString::fromUtf8("Tiétle"));
    EXPECT_EQ(p->tags(), QStringList({QString::fromUtf8("ünï"), "a,b"}));
    // The variable's name contains a letter outside ASCII and must still be recognised.
    EXPECT_TRUE(p->hasVariables());

    // The same text again through a local edit and save() instead of a service record.
    p->setPromptText(body + "!");
    store->save();
    EXPECT_EQ(openStore()->prompt(1)->promptText(), body + "!");
}
