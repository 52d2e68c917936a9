/*
 * Checks that staged edits, the SQLite file and the changed signal stay in step through commit,
 * rollback and failure. A test edits objects it got from one store, then saves, rolls back or lets
 * a transaction end, and often compares them with a second store opened on the same file, which
 * shows only what was committed. Failures come from triggers planted in the file or from
 * exceptions thrown inside a transaction. The StoreChanges carried by the signal tells what a
 * commit reported.
 */
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"
#include "tests/store/StoreFixture.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace cadrel::core;
using cadrel::test::collectionRecord;
using cadrel::test::promptRecord;

namespace {

class UnitOfWorkTest : public cadrel::test::StoreFixture {
protected:
    // Makes every write to a table fail inside SQLite, the way a full disk or I/O error would.
    void failWritesTo(const QString& table, const QString& event = "INSERT") {
        // The trigger is stored in the file, so it also stops stores that are already open, and it
        // stays until it is dropped by name: table CachedPrompt with event UPDATE gives
        // fail_CachedPrompt_UPDATE. RAISE(ABORT) undoes only the failing statement and leaves the
        // SQL transaction open, so undoing earlier statements is up to the store.
        execSql(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, "
                               "'planted failure'); END")
                    .arg(table, event));
    }
};

WriteOpPtr newOp(qint64 target) {
    return std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptUpdate, target, QJsonObject{},
                                     std::nullopt);
}

// Needs at least one recorded signal, since last() on an empty spy is invalid. The payload is the
// signal's first argument.
StoreChanges lastChanges(const QSignalSpy& spy) {
    return spy.last().at(0).value<StoreChanges>();
}

} // namespace

TEST_F(UnitOfWorkTest, OneObjectPerRowAndChangesReportedAfterCommit) {
    auto store = openStore();
    QSignalSpy spy(store.get(), &LibraryStore::changed);
    store->transaction([&] {
        store->upsertFromServer(promptRecord(1));
        store->upsertFromServer(promptRecord(2));
        store->upsertFromServer(collectionRecord(9));
    });
    // ASSERT rather than EXPECT: with no signal recorded, lastChanges would read from an empty
    // list.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastChanges(spy).prompts.inserted, QList<qint64>({1, 2}));
    EXPECT_EQ(lastChanges(spy).collections.inserted, QList<qint64>({9}));

    const CachedPromptPtr p = store->prompt(2);
    EXPECT_TRUE(store->allPrompts().contains(p));
    EXPECT_GT(p->persistentId(), 0);

    p->setTitle(p->title()); // same value: nothing staged
    EXPECT_FALSE(store->hasChanges());
    p->setTitle("Edited");
    EXPECT_TRUE(store->hasChanges());
    EXPECT_EQ(spy.count(), 1) << "no signal before the save";
    store->save();
    EXPECT_EQ(lastChanges(spy).prompts.updated, QList<qint64>({2}));
    EXPECT_TRUE(lastChanges(spy).prompts.inserted.isEmpty());

    // Commits without a call to save, so it adds the third signal after the transaction's and the
    // save's.
    store->hardDeletePrompt(1);
    EXPECT_EQ(lastChanges(spy).prompts.deleted, QList<qint64>({1}));
    EXPECT_EQ(spy.count(), 3);

    auto other = openStore();
    EXPECT_THROW(other->insert(p), StoreError) << "an object belongs to one store";
}

TEST_F(UnitOfWorkTest, RollbackRestoresTheSavedState) {
    auto store = openStore();
    store->upsertFromServer(promptRecord(1, R"("title":"Saved")"));
    store->upsertFromServer(promptRecord(2));
    const CachedPromptPtr one = store->prompt(1);
    const CachedPromptPtr two = store->prompt(2);

    one->setTitle("Unsaved");
    one->setTags({"x"});
    store->remove(two);
    CachedPrompt::Attributes attributes;
    attributes.id = 3;
    auto fresh = std::make_shared<CachedPrompt>(attributes);
    store->insert(fresh);
    // Prompt 1 stays, 2 is staged for removal and 3 is staged as new, so two are left before
    // anything is written.
    EXPECT_EQ(store->allPrompts(true).size(), 2);

    store->rollback();
    EXPECT_FALSE(store->hasChanges());
    EXPECT_EQ(one->title(), "Saved");
    EXPECT_TRUE(one->tags().isEmpty());
    // Compares pointers: the rollback has to bring back the same object, not a fresh copy, so that
    // a reference a caller kept still stands for the record.
    EXPECT_EQ(store->prompt(2), two);
    EXPECT_TRUE(two->isInStore());
    EXPECT_FALSE(store->prompt(3));
    EXPECT_FALSE(fresh->isInStore());
}

TEST_F(UnitOfWorkTest, FailedUnitOfWorkLeavesNeitherChangeNorOp) {
    auto store = openStore();
    store->upsertFromServer(promptRecord(1, R"("title":"Before")"));
    const CachedPromptPtr p = store->prompt(1);

    // The work itself fails half-way: nothing of it is saved, nothing stays staged.
    EXPECT_THROW(store->transaction([&] {
        // Both edits and the op are staged when the exception leaves the lambda, so the rollback
        // has something of each kind to undo.
        p->setTitle("After");
        p->setSyncState(SyncState::pendingUpdate);
        store->enqueue(newOp(1));
        throw std::runtime_error("editor gave up");
    }),
                 std::runtime_error);
    EXPECT_EQ(p->title(), "Before");
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());
    EXPECT_FALSE(store->hasChanges());

    // The commit fails at the op's insert, after the prompt's update was written.
    failWritesTo("WriteOp");
    EXPECT_THROW(store->transaction([&] {
        p->setTitle("After");
        store->enqueue(newOp(1));
    }),
                 StoreError);
    EXPECT_EQ(p->title(), "Before");
    auto reopened = openStore();
    // The trigger let the prompt's UPDATE through, so only an SQL rollback can keep it out of the
    // file; the second store shows that it did.
    EXPECT_EQ(reopened->prompt(1)->title(), "Before");
    EXPECT_TRUE(reopened->allWriteOps().isEmpty());
}

TEST_F(UnitOfWorkTest, FailedSaveKeepsChangesStagedForTheNextSave) {
    auto store = openStore();
    store->upsertFromServer(promptRecord(1));
    failWritesTo("CachedPrompt", "UPDATE");
    // Unlike a failed transaction, a failed save outside one takes nothing back in memory: the
    // mark stays on the object and staged, while the file still has no deletion date.
    EXPECT_THROW(store->markPromptDeleted(1, "gone"), StoreError);
    EXPECT_TRUE(store->hasChanges());
    EXPECT_EQ(store->prompt(1)->deletedAt(), "gone");
    EXPECT_FALSE(openStore()->prompt(1)->deletedAt());

    execSql("DROP TRIGGER fail_CachedPrompt_UPDATE");
    // No edit is repeated here: the save writes what the failed one left staged.
    store->save();
    EXPECT_EQ(openStore()->prompt(1)->deletedAt(), "gone");
}

// Only an update whose object changed its key rewrites the key column: a key given to a saved
// object reaches the file, after a failed save too, and the other updates leave keys as they are.
TEST_F(UnitOfWorkTest, AKeyChangedOnASavedObjectIsSaved) {
    auto store = openStore();
    store->upsertFromServer(promptRecord(-5, R"("title":"Made offline")"));
    store->upsertFromServer(promptRecord(2));
    const CachedPromptPtr made = store->prompt(-5);
    const CachedPromptPtr other = store->prompt(2);

    store->transaction([&] { other->setTitle("Edited first"); }); // a change keeping its key
    failWritesTo("CachedPrompt", "UPDATE");
    // The object's row is still stored under -5, so the save cannot find it by the new key 41. The
    // failed save must not make the store forget that the key changed.
    made->setId(41);
    other->setTitle("Edited");
    EXPECT_THROW(store->save(), StoreError);
    execSql("DROP TRIGGER fail_CachedPrompt_UPDATE");
    store->save();
    // An edit made after the new key was saved: it has to land on the row now keyed 41.
    made->setTitle("Answered");
    store->save();

    auto reopened = openStore();
    EXPECT_FALSE(reopened->prompt(-5));
    ASSERT_TRUE(reopened->prompt(41));
    EXPECT_EQ(reopened->prompt(41)->title(), "Answered");
    ASSERT_TRUE(reopened->prompt(2));
    EXPECT_EQ(reopened->prompt(2)->title(), "Edited");
}

TEST_F(UnitOfWorkTest, NestedTransactionsCommitOnce) {
    auto store = openStore();
    QSignalSpy spy(store.get(), &LibraryStore::changed);
    store->transaction([&] {
        store->upsertFromServer(promptRecord(1));
        // The inner transaction joins the outer one. If it committed by itself, the count below
        // would already be 1.
        store->transaction([&] { store->enqueue(newOp(1)); });
        store->save(); // waits for the unit of work
        EXPECT_EQ(spy.count(), 0);
    });
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(lastChanges(spy).writeOps.inserted.size(), 1);
    // A clear inside a unit of work is refused with an exception.
    EXPECT_THROW(store->transaction([&] { store->clear(); }), StoreError);
}

TEST_F(UnitOfWorkTest, FailedClearDeletesNothing) {
    auto store = openStore();
    store->upsertFromServer(promptRecord(1));
    store->upsertFromServer(collectionRecord(2));
    store->enqueue(newOp(1));
    // SQLite runs a trigger once per deleted row, so without a metadata row the planted failure
    // would not fire.
    store->setMetadata(QString("v"), "k");
    failWritesTo("KVMetadata", "DELETE"); // the last entity cleared

    QSignalSpy spy(store.get(), &LibraryStore::changed);
    EXPECT_THROW(store->clear(), StoreError);
    EXPECT_EQ(spy.count(), 0);
    const auto reopened = openStore();
    // The same counts must hold in the live store's memory and in the file, as the second store
    // reads it.
    for (auto* s : {store.get(), reopened.get()}) {
        EXPECT_EQ(s->allPrompts().size(), 1);
        EXPECT_EQ(s->allCollections().size(), 1);
        EXPECT_EQ(s->pendingWriteOps().size(), 1);
        EXPECT_EQ(s->metadata("k"), "v");
    }
}

namespace {

// Returns ids rather than pointers, so that ops read by a reopened store, which has its own
// objects, can be compared with those made in the first.
QList<QUuid> idsNaming(LibraryStore& store, bool collection, qint64 id) {
    QList<QUuid> ids;
    for (const WriteOpPtr& op : store.writeOpsNaming(collection, id))
        ids.append(op->id());
    return ids;
}

} // namespace

// The operations naming a record follow every change of the outbox, inside a unit of work before
// it commits, after one is rolled back, after a clear, and when the store is opened again.
TEST_F(UnitOfWorkTest, OperationsNamingARecordFollowEveryChange) {
    auto store = openStore();
    const WriteOpPtr update = store->enqueue(newOp(5));
    const WriteOpPtr create = store->enqueue(std::make_shared<WriteOp>(
        QUuid::createUuid(), WriteOpKind::promptCreate, std::nullopt, QJsonObject{}, std::nullopt));
    // A reorder has no target id; the collections it names, 7 and 8, stand only in its payload.
    const WriteOpPtr reorder = store->enqueue(std::make_shared<WriteOp>(
        QUuid::createUuid(), WriteOpKind::collectionReorder, std::nullopt,
        QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 7}}, QJsonObject{{"id", 8}}}}}, std::nullopt));
    EXPECT_EQ(idsNaming(*store, false, 5), QList<QUuid>{update->id()});
    // Prompt and collection ids are kept apart: 5 asked for as a collection finds nothing,
    // although an op names prompt 5.
    EXPECT_EQ(idsNaming(*store, true, 5), QList<QUuid>{});
    EXPECT_EQ(idsNaming(*store, true, 8), QList<QUuid>{reorder->id()});
    EXPECT_EQ(idsNaming(*store, false, 8), QList<QUuid>{});

    EXPECT_THROW(store->transaction([&] {
        // Nothing is saved yet, so the lookup has to follow the objects in memory, not just the
        // stored rows.
        update->setTargetId(6);
        EXPECT_EQ(idsNaming(*store, false, 5), QList<QUuid>{});
        EXPECT_EQ(idsNaming(*store, false, 6), QList<QUuid>{update->id()});
        store->deleteOp(reorder);
        EXPECT_EQ(idsNaming(*store, true, 7), QList<QUuid>{});
        throw std::runtime_error("gave up");
    }),
                 std::runtime_error);
    // The lookup is rolled back with the objects: 5 finds the update again, 6 finds nothing and
    // the deleted reorder is back.
    EXPECT_EQ(idsNaming(*store, false, 5), QList<QUuid>{update->id()});
    EXPECT_EQ(idsNaming(*store, false, 6), QList<QUuid>{});
    EXPECT_EQ(idsNaming(*store, true, 7), QList<QUuid>{reorder->id()});

    create->setTargetId(9); // the create's answer gave it its id
    store->saveOpUpdate();
    store->deleteOp(update);
    EXPECT_EQ(idsNaming(*store, false, 9), QList<QUuid>{create->id()});
    EXPECT_EQ(idsNaming(*store, false, 5), QList<QUuid>{});

    {
        auto reopened = openStore();
        // Built from the saved rows alone, the lookup must give the same answers as in the live
        // store.
        EXPECT_EQ(idsNaming(*reopened, false, 9), QList<QUuid>{create->id()});
        EXPECT_EQ(idsNaming(*reopened, true, 7), QList<QUuid>{reorder->id()});
    }
    store->clear();
    EXPECT_EQ(idsNaming(*store, false, 9), QList<QUuid>{});
    EXPECT_EQ(idsNaming(*store, true, 7), QList<QUuid>{});
}
