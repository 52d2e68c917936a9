/*
 * Checks the coordinator's visible state through the SyncTest fixture: the values it starts with,
 * and how its conflicts are listed, looked up and cleared. Conflicts are keyed by kind and id
 * together, and arise here by draining queued writes against a fake service told to fail.
 */
#include "tests/sync/SyncTestFixture.h"

#include <QSignalSpy>

#include <qcoro/qcorotask.h>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using Key = SyncCoordinator::ConflictKey;

TEST_F(SyncTest, NewCoordinatorIsIdle) {
    EXPECT_FALSE(sync->isPulling());
    EXPECT_FALSE(sync->isDraining());
    EXPECT_FALSE(sync->lastPullAt().isValid());
    EXPECT_TRUE(sync->lastError().isNull());
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_EQ(sync->api(), api.get());
    EXPECT_EQ(sync->store(), store.get());
    // Read by name through Qt's property system, which checks the declared properties apart from
    // the getters above.
    EXPECT_EQ(sync->property("isPulling"), QVariant(false));
    EXPECT_EQ(sync->property("lastError"), QVariant(QString()));
}

TEST_F(SyncTest, ClearingAnAbsentConflictStillNotifies) {
    QSignalSpy changed(sync.get(), &SyncCoordinator::conflictsChanged);
    sync->clearConflict(Key{SyncKind::prompt, 7});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(sync->conflicts().isEmpty());
}

TEST_F(SyncTest, ConflictsOfAPromptAndACollectionWithTheSameIdAreApart) {
    // The prompt's conflict is followed by a read of the record it met, which the faults must not take.
    enqueue(WriteOpKind::collectionUpdate, 7, {{"name", "x"}});
    // Queued second on purpose: the two 409s go to the collection's update, then this one. In the
    // other order the second would fall on the prompt's follow-up read.
    enqueue(WriteOpKind::promptUpdate, 7, {{"title", "x"}});
    fake.failNext(2, 409);
    QCoro::waitFor(sync->drainQueue());
    ASSERT_EQ(sync->conflicts().size(), 2);
    sync->clearConflict(Key{SyncKind::prompt, 7});
    ASSERT_EQ(sync->conflicts().size(), 1);
    EXPECT_TRUE(sync->conflict(Key{SyncKind::collection, 7}).has_value());
    EXPECT_EQ(sync->conflict(Key{SyncKind::collection, 7})->message,
              QStringLiteral("Resource was modified by another client"));
}

} // namespace
} // namespace cadrel::test
