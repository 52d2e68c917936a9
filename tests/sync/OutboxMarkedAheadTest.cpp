#include "tests/sync/SyncTestFixture.h"

#include "tests/support/WaitUntil.h"

#include <qcoro/qcorotask.h>

#include <chrono>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// The drain marks a run of operations in flight with one commit and one wait for the disk, then
// sends them one after another. These cases stop it in the middle of such a run.
class OutboxMarkedAheadTest : public SyncTest {
protected:
    // Creates of distinct prompts, as an import queues them; returns their ids in order.
    QList<QUuid> queueCreates(int count) {
        QList<QUuid> ids;
        for (int i = 1; i <= count; ++i)
            ids.append(enqueue(WriteOpKind::promptCreate, std::nullopt,
                               {{"title", QStringLiteral("Imported %1").arg(i)},
                                {"prompt", QStringLiteral("Body %1").arg(i)}})
                           ->id());
        return ids;
    }

    // Each queued prompt is on the service exactly once.
    void expectEachMadeOnce(int count) const {
        QHash<QString, int> copies;
        for (const QJsonValue& prompt : fake.prompts(account.userId))
            ++copies[prompt.toObject().value("title").toString()];
        EXPECT_EQ(copies.size(), count);
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(copies.value(QStringLiteral("Imported %1").arg(i)), 1) << "Imported " << i;
    }

    // The checks made before sending again: searches for a create's record.
    QStringList checks() const {
        QStringList found;
        for (const FakeRequest& request : fake.requests()) {
            if (request.method == "GET" && request.path == "/api/prompts" && request.hasQueryValue("q"))
                found.append(request.queryValue("q"));
        }
        return found;
    }

    int creates() const {
        int count = 0;
        for (const FakeRequest& request : fake.requests())
            count += request.method == "POST" && request.path == "/api/prompts" ? 1 : 0;
        return count;
    }

    QStringList statuses() const {
        QStringList found;
        for (const WriteOpPtr& queued : allOps())
            found.append(queued->statusRaw());
        return found;
    }
};

// Killed while the service holds the third create of a run: that one and the three marked after
// it are found in flight. Each is looked for at the service before it goes again, so none is made
// twice and none is lost; and since every send of the killed run came before the restart, they
// wait out the service's time-out once together, not one after another.
TEST_F(OutboxMarkedAheadTest, AKillMidRunChecksEachMarkedOperationAndWaitsOneTimeOut) {
    constexpr int count = 6;
    queueCreates(count);
    fake.setHoldLimit(100ms); // the service ends the held create by itself, well within its time-out
    fake.holdRequest(3);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    const QString snapshot = m_temp.filePath(QStringLiteral("killed.store"));
    snapshotStore(snapshot);
    restartFrom(snapshot);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    EXPECT_EQ(statuses(), QStringList(4, "inFlight"));

    sync->setServiceRequestTimeout(1s);
    fake.clearRequests();
    drain();

    EXPECT_TRUE(allOps().isEmpty());
    expectEachMadeOnce(count);
    EXPECT_EQ(checks(), (QStringList{"Imported 3", "Imported 4", "Imported 5", "Imported 6"}));
    EXPECT_EQ(creates(), 3); // the held one was found, not made again
    // Counted from the restart, not each from its own turn: the held one waits out what is left
    // from its recorded send, the next what is left from the restart, and the time-out has passed
    // for the others by then, however slowly the machine goes.
    EXPECT_LE(sync->earlierSendWaits(), 2);
}

// A drain that stops on an operation the service did not take gives the marks of the operations
// after it back in the same commit: a later start sends them as never sent, with no look at the
// service and no wait.
TEST_F(OutboxMarkedAheadTest, ADrainStoppedMidRunGivesTheUnsentMarksBack) {
    constexpr int count = 5;
    queueCreates(count);
    bool failedOnce = false;
    api->afterRequest = [&](const QString& operation) {
        if (operation == QStringLiteral("createPrompt") && !std::exchange(failedOnce, true))
            fake.failNext(1, 503); // the second create
    };
    drain();
    api->afterRequest = nullptr;
    ASSERT_FALSE(sync->lastError().isNull());
    EXPECT_EQ(statuses(), QStringList(count - 1, "pending"));

    restart();
    // Long enough that a wait before any of them would outlast the drain's wait below.
    sync->setServiceRequestTimeout(10min);
    fake.clearRequests();
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }));

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_TRUE(checks().isEmpty());
    expectEachMadeOnce(count);
}

// A drain abandoned while the service holds the second create of a run leaves the marks of the
// three after it in the store. A later drain of the same process knows they never left: they go
// out with no look at the service and no wait, and only the abandoned send is checked.
TEST_F(OutboxMarkedAheadTest, MarksLeftByAnAbandonedDrainAreSentNormallyByTheNext) {
    constexpr int count = 5;
    queueCreates(count);
    fake.holdRequest(2);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    sync->stop();
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    EXPECT_EQ(statuses(), QStringList(count - 1, "inFlight"));

    fake.clearRequests();
    drain();

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(checks(), QStringList{"Imported 2"});
    EXPECT_EQ(creates(), 3);
    expectEachMadeOnce(count);
}

} // namespace
} // namespace cadrel::test
