#include "tests/sync/SyncTestFixture.h"

#include "tests/support/WaitUntil.h"

#include <QJsonArray>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// The drain marks a run of operations in flight with one commit and one wait for the disk, then
// sends them one after another; the answers to a row of creates are written together, by the
// commit of the next answer it does not hold back. These cases stop it in the middle of such a run.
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

    // The looks at the service made before sending again: each lists the prompts, the trash too.
    int checks() const {
        int count = 0;
        for (const FakeRequest& request : fake.requests())
            count += request.method == "GET" && request.path == "/api/prompts/deleted" ? 1 : 0;
        return count;
    }

    void expectEachStoredOnce(int count) const {
        QHash<QString, int> copies;
        for (const CachedPromptPtr& prompt : store->allPrompts())
            ++copies[prompt->title()];
        EXPECT_EQ(copies.size(), count);
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(copies.value(QStringLiteral("Imported %1").arg(i)), 1) << "Imported " << i;
    }

    int creates() const {
        int count = 0;
        for (const FakeRequest& request : fake.requests())
            count += request.method == "POST" && request.path == "/api/prompts" ? 1 : 0;
        return count;
    }

    // Kills the drain (a copy of the store as it stood, taken up again by a new coordinator) while
    // the service holds the given create, which it then ends by itself, well within its time-out.
    void killWhileTheServiceHolds(int request) {
        fake.setHoldLimit(100ms);
        ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHoldsRequest(request));
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    }

    // The restarted drain, counting only its own requests.
    void drainAfterTheKill() {
        sync->setServiceRequestTimeout(1s);
        fake.clearRequests();
        drain();
    }

    QStringList statuses() const {
        QStringList found;
        for (const WriteOpPtr& queued : allOps())
            found.append(queued->statusRaw());
        return found;
    }
};

// Killed while the service holds the third create of a run: that one, the two answered before it
// (their answers not yet written) and the three marked after it are found in flight. The three that
// left are looked for at the service (one listing) before anything goes again, so none is made
// twice, none is lost and none is stored twice; the three marked after them never left and go out
// as new. The ones that left wait out the service's time-out once together, from the held one's
// recorded send.
TEST_F(OutboxMarkedAheadTest, AKillMidRunLooksForWhatLeftAndWaitsOneTimeOut) {
    constexpr int count = 6;
    queueCreates(count);
    ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHolds(3));
    EXPECT_EQ(statuses(), QStringList(count, "inFlight"));
    EXPECT_TRUE(store->allPrompts().isEmpty());

    drainAfterTheKill();

    EXPECT_TRUE(allOps().isEmpty());
    expectEachMadeOnce(count);
    expectEachStoredOnce(count);
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(creates(), 3); // the answered ones and the held one were found, not made again
    // Counted from the held one's recorded send, once for all three, however slowly the machine goes.
    EXPECT_LE(sync->earlierSendWaits(), 1);
}

// Killed in the second run while the service holds one of its creates. The third run's marks are
// committed eight to a send while the second run's first two are out; then the held answers are
// written eight to a send until they are caught up (with the seventh send, the answers up to the
// sixth). A send's own piece is written once its body is handed over, so the kill may come just
// before or after it. The second and third runs carry marks, so whatever answer is not written yet
// is found in flight, checked (the creates that left, with one listing; those marked after the held
// one never left and go out as new), and made and stored once: half-way through the answers as well
// as after them.
struct KillInALaterRun {
    int heldCreate; // counted in the second run, from 1
    int fewestWritten;
    int mostWritten;
};

class OutboxKilledInALaterRunTest : public OutboxMarkedAheadTest,
                                    public ::testing::WithParamInterface<KillInALaterRun> {};

TEST_P(OutboxKilledInALaterRunTest, FindsTheRunsMarkedAheadInFlight) {
    constexpr int run = int(SyncCoordinator::markRunLength);
    const int count = 2 * run + 10;
    queueCreates(count);
    ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHolds(run + GetParam().heldCreate));
    const int written = int(store->allPrompts().size());
    EXPECT_GE(written, GetParam().fewestWritten);
    EXPECT_LE(written, GetParam().mostWritten);
    EXPECT_EQ(statuses(), QStringList(count - written, "inFlight"));

    drainAfterTheKill();

    EXPECT_TRUE(allOps().isEmpty());
    expectEachMadeOnce(count);
    expectEachStoredOnce(count);
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(creates(), count - run - GetParam().heldCreate);
}

// Runs of 32: the fourth send writes answers 9-16; the seventh catches up with the sixth (38), so
// the eighth has nothing of its own to write.
static_assert(SyncCoordinator::markRunLength == 32);
INSTANTIATE_TEST_SUITE_P(MidAnswersAndAfter, OutboxKilledInALaterRunTest,
                         ::testing::Values(KillInALaterRun{4, 8, 16}, KillInALaterRun{8, 38, 38}));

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
    EXPECT_EQ(checks(), 0);
    expectEachMadeOnce(count);
}

// A drain abandoned while the service holds the second create of a run leaves the marks of the
// three after it in the store. A later drain of the same process knows they never left: they go
// out with no look at the service and no wait. Only the abandoned send and the first, whose answer
// was not written yet, are checked (and found): the first at once, the abandoned one with a listing
// of its own once its time-out has passed.
TEST_F(OutboxMarkedAheadTest, MarksLeftByAnAbandonedDrainAreSentNormallyByTheNext) {
    constexpr int count = 5;
    queueCreates(count);
    fake.holdRequest(2);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    sync->stop();
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    EXPECT_EQ(statuses(), QStringList(count, "inFlight"));

    fake.clearRequests();
    drain();

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(checks(), 2);
    EXPECT_EQ(creates(), 3);
    expectEachMadeOnce(count);
    expectEachStoredOnce(count);
}

// A pull that brings in a created prompt, edited on another device since, before the create's
// answer is written keeps the newer copy: the answer is the record's first version.
TEST_F(OutboxMarkedAheadTest, ACreatesAnswerWrittenLateLeavesANewerPulledCopy) {
    queueCreates(2);
    fake.holdRequest(2);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    const QJsonArray made = fake.prompts(account.userId);
    ASSERT_EQ(made.size(), 1);
    const qint64 first = qint64(made.first().toObject().value("id").toDouble());
    ASSERT_TRUE(fake.updatePrompt(account.userId, first, {{"title", "Edited elsewhere"}}));
    pull();
    ASSERT_TRUE(cachedPrompt(first));
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }));

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(cachedPrompt(first)->title(), QStringLiteral("Edited elsewhere"));
    EXPECT_EQ(store->allPrompts().size(), 2);
}

} // namespace
} // namespace cadrel::test
