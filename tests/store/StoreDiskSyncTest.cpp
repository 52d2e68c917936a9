#include "core/store/StoreDiskSync.h"
#include "core/store/LibraryStore.h"
#include "tests/store/HeldPool.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using cadrel::test::HeldPool;
using cadrel::test::promptRecord;
using cadrel::test::waitUntil;

namespace {

constexpr int kGenerousMs = 60000;

class StoreDiskSyncTest : public cadrel::test::StoreFixture {};

// The log's sync has a thread of its own: however long every thread of the shared pool stays busy
// (decoding answers, parsing outputs, reading an import), a saved edit reaches the disk, both for
// the outbox's wait on the store's own commits and for a sync asked for from outside; and closing
// the store right after a commit leaves nobody waiting for its sync.
TEST_F(StoreDiskSyncTest, CommitsReachTheDiskWhileThePoolIsBusy) {
    auto store = openStore();
    HeldPool pool;
    ASSERT_TRUE(pool.held());
    store->upsertFromServer(promptRecord(1, R"("title":"saved while busy")"));
    const QFuture<void> committed = store->committedToDisk();
    EXPECT_TRUE(waitUntil([&] { return committed.isFinished(); }, kGenerousMs));
    store->upsertFromServer(promptRecord(2));
    const QFuture<void> everything = StoreDiskSync(store->config()).sync();
    EXPECT_TRUE(waitUntil([&] { return everything.isFinished(); }, kGenerousMs));

    store->upsertFromServer(promptRecord(3));
    const QFuture<void> last = store->committedToDisk();
    store.reset();
    EXPECT_TRUE(last.isFinished());
}

} // namespace
