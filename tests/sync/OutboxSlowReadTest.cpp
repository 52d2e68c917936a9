#include "core/sync/LocalWrites.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QJsonArray>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// A write whose operation reads the service first (the record right before a restore or a trash
// leaves, a collection's floor) leaves only once that read is answered, seconds after the drain
// recorded the send on a slow line. The program is stopped while the service holds the write and
// started again past the service's time-out since that record, though not since the write left;
// the service then carries the write out, as it may within its time-out. The restarted run must
// have waited for it: no conflict with the user's own change, nothing undone, nothing made twice.
// The engine's time since boot stands still from the slow read's answer on, until the test moves it.
class OutboxSlowReadTest : public SyncTest {
protected:
    static constexpr std::chrono::milliseconds serviceTimeout = 60s;
    static constexpr std::chrono::milliseconds slowRead = 2s;

    void SetUp() override {
        SyncTest::SetUp();
        offlineEngine.offline = true;
        offline = std::make_unique<LocalWrites>(*store, offlineEngine);
        sync->setClock(clock);
    }
    void TearDown() override {
        offline.reset();
        SyncTest::TearDown();
    }

    // The drain's first request, `read`, is answered after 2 s; the service holds the write after
    // it (the drain's request number `write`), the program is killed and started again a little
    // less than the service's time-out later.
    void stopWhileTheWriteAfterASlowReadIsHeld(const QString& read, int write = 2) {
        offline.reset();
        fake.clearRequests();
        api->afterRequest = [this, read](const QString& answered) {
            if (answered == read)
                clock.holdTimeSinceBoot();
        };
        fake.delayNext(1, slowRead);
        ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHoldsRequest(write));
        sync->setClock(clock);
        sync->setServiceRequestTimeout(serviceTimeout);
        clock.moveTimeSinceBootOn(serviceTimeout - 1s);
    }

    // The restarted drain. The service carries the held write out while the run still waits, or,
    // should it not wait, once the run's request `landsAfter` is answered; then the time since boot
    // moves past the service's time-out for the write.
    void drainWhileTheHeldWriteLands(const QString& landsAfter) {
        bool landed = false;
        const auto land = [&] {
            if (std::exchange(landed, true))
                return;
            fake.releaseHeldRequest(true);
            fake.holdRequest(0);
            EXPECT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
        };
        api->afterRequest = [&](const QString& answered) {
            if (answered == landsAfter)
                land();
        };
        sync->drainQueue();
        EXPECT_TRUE(waitUntil([&] { return landed || sync->isWaitingOnEarlierSend(); }));
        land();
        clock.moveTimeSinceBootOn(slowRead);
        EXPECT_TRUE(waitUntil([&] { return !sync->isDraining(); }, 60000));
        api->afterRequest = nullptr;
    }

    // The user restores the prompt and gives it a new title while offline.
    void restoreAndRename(qint64 id, const QString& title) {
        ASSERT_TRUE(offline->restore(cachedPrompt(id)));
        PromptEdit edit;
        edit.title = title;
        ASSERT_TRUE(offline->updatePrompt(cachedPrompt(id), edit));
    }

    int sent(const QString& line) const { return int(requestLines().count(line)); }

    // One record of that name on the service (the trash included) and in the store, its create sent
    // once, nothing owed.
    template <class Row, class NameOf>
    void expectMadeOnce(const QString& name, const QJsonArray& onService, const char* key,
                        const QList<std::shared_ptr<Row>>& stored, NameOf nameOf, const char* create) const {
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_EQ(std::count_if(onService.begin(), onService.end(),
                                [&](const QJsonValue& record) {
                                    return record.toObject().value(QLatin1String(key)).toString() == name;
                                }),
                  1);
        EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                                [&](const std::shared_ptr<Row>& row) { return std::invoke(nameOf, *row) == name; }),
                  1);
        EXPECT_EQ(sent(QString::fromLatin1(create)), 1);
    }

    // Out of the trash under the user's title, here and on the service, with nothing owed or in
    // conflict, its restore and its edit each sent once.
    void expectRestoredAs(qint64 id, const QString& title) const {
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_TRUE(allOps().isEmpty());
        const QJsonObject service = servicePrompt(id);
        EXPECT_EQ(service.value("title").toString(), title);
        EXPECT_FALSE(service.value("deletedAt").isString());
        EXPECT_EQ(cachedPrompt(id)->title(), title);
        EXPECT_FALSE(cachedPrompt(id)->deletedAt().has_value());
        EXPECT_EQ(sent(QStringLiteral("POST /api/prompts/%1/restore").arg(id)), 1);
        EXPECT_EQ(sent(QStringLiteral("PUT /api/prompts/%1").arg(id)), 1);
    }

    FakeSyncEngine offlineEngine;
    std::unique_ptr<LocalWrites> offline;
    SteppedClock clock;
};

// The held restore lands after the restarted run first read the prompt: read again right before
// the restore leaves again, the prompt's stamp has moved, and the title edit would go out on the
// old one.
TEST_F(OutboxSlowReadTest, ARestoreHeldAfterASlowReadLeavesTheTitleEditBehindItWithoutAConflict) {
    const qint64 id = addPrompt("In the trash");
    pull();
    ASSERT_TRUE(offline->moveToTrash(cachedPrompt(id)));
    drain();
    ASSERT_TRUE(servicePrompt(id).value("deletedAt").isString());
    ASSERT_NO_FATAL_FAILURE(restoreAndRename(id, "Back and renamed"));

    ASSERT_NO_FATAL_FAILURE(stopWhileTheWriteAfterASlowReadIsHeld("getPrompt"));
    ASSERT_NO_FATAL_FAILURE(drainWhileTheHeldWriteLands("getPrompt"));

    expectRestoredAs(id, "Back and renamed");
}

// The held trash lands after the restarted run sent the trash again, the restore and the edit.
TEST_F(OutboxSlowReadTest, ATrashHeldAfterASlowReadNeverUndoesTheRestoreAfterIt) {
    const qint64 id = addPrompt("Trashed and back");
    pull();
    ASSERT_TRUE(offline->moveToTrash(cachedPrompt(id)));
    ASSERT_NO_FATAL_FAILURE(restoreAndRename(id, "Kept out of the trash"));

    ASSERT_NO_FATAL_FAILURE(stopWhileTheWriteAfterASlowReadIsHeld("getPrompt"));
    ASSERT_NO_FATAL_FAILURE(drainWhileTheHeldWriteLands("updatePrompt"));

    expectRestoredAs(id, "Kept out of the trash");
    EXPECT_EQ(sent(QStringLiteral("DELETE /api/prompts/%1").arg(id)), 1);
}

// A create found in flight is checked against the service's copies before it goes again; the
// check's listing is slow, and the create it sends then lands late.
TEST_F(OutboxSlowReadTest, ACreateSentAgainAfterASlowCheckIsMadeOnce) {
    markSent(enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", "Made once"}, {"prompt", "Its text"}}));

    // The check waits out the create's first send (a fraction of a second here), lists the live,
    // archived and trashed copies, and finds none.
    ASSERT_NO_FATAL_FAILURE(stopWhileTheWriteAfterASlowReadIsHeld("getPrompts", 4));
    ASSERT_NO_FATAL_FAILURE(drainWhileTheHeldWriteLands("createPrompt"));

    expectMadeOnce("Made once", fake.prompts(account.userId), "title", store->allPrompts(true),
                   &CachedPrompt::title, "POST /api/prompts");
}

// A collection's create reads the service's highest collection right before it leaves: one that
// lands late after the restarted run made it again would be a second copy.
TEST_F(OutboxSlowReadTest, ACollectionCreateHeldAfterASlowReadIsMadeOnce) {
    enqueue(WriteOpKind::collectionCreate, std::nullopt, {{"name", "Reading list"}});

    ASSERT_NO_FATAL_FAILURE(stopWhileTheWriteAfterASlowReadIsHeld("getCollections"));
    ASSERT_NO_FATAL_FAILURE(drainWhileTheHeldWriteLands("createCollection"));

    expectMadeOnce("Reading list", fake.collections(account.userId), "name", store->allCollections(true),
                   &CachedCollection::name, "POST /api/collections");
}

} // namespace
} // namespace cadrel::test
