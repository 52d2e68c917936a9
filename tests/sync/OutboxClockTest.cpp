#include "core/sync/LocalWrites.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QHash>

#include <chrono>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// The drain waits out a send that may still be under way at the service before it checks it and
// maybe sends it again. The wait is measured on the time since boot, never on the wall clock: the
// clock set forward, back, or minutes ahead of the service's between a kill and the restart
// neither ends the wait early nor makes each operation wait its own time-out one after another.
struct ClockShift {
    const char* name;
    std::chrono::milliseconds wall;
    // The restart comes up in another boot of the machine (the send record names the old one).
    bool otherBoot = false;
};

void PrintTo(const ClockShift& shift, std::ostream* os) {
    *os << shift.name;
}

class OutboxClockTest : public SyncTest, public ::testing::WithParamInterface<ClockShift> {
protected:
    static constexpr std::chrono::milliseconds serviceTimeout = 3s;

    // From now on the time since boot stands still, so a restart always comes within the
    // service's time-out, however long it takes; the named operation's own request is held at the
    // service when it leaves (it goes on only when the test lets it). Armed before the change
    // that asks for the drain is made, which may send it at once.
    void holdWhenItLeaves(const QString& operation) {
        clock.holdTimeSinceBoot();
        sync->setClock(clock);
        api->beforeRequest = [this, operation](const QString& leaving) {
            if (leaving == operation)
                fake.holdRequest(1);
        };
    }

    // Kills the drain while the service holds its request number `request`, or the request
    // holdWhenItLeaves() named, then restarts with the engine's wall clock shifted.
    void killAndRestartShifted(int request) {
        if (!api->beforeRequest) {
            clock.holdTimeSinceBoot();
            sync->setClock(clock);
            ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHoldsRequest(request));
        } else {
            sync->drainQueue();
            ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
            const QString snapshot = m_temp.filePath(QStringLiteral("killed.store"));
            snapshotStore(snapshot);
            restartFrom(snapshot);
        }
        clock.step(GetParam().wall);
        if (GetParam().otherBoot)
            clock.reboot(QStringLiteral("another-boot"));
        sync->setClock(clock);
        sync->setServiceRequestTimeout(serviceTimeout);
        fake.clearRequests();
    }

    // The restarted drain runs; while it waits, the held request lands at the service, as a slow
    // service's does within its own time-out, and then that time-out passes.
    void drainWhileTheHeldRequestLands() {
        sync->drainQueue();
        ASSERT_TRUE(waitUntil([&] { return sync->isWaitingOnEarlierSend(); }));
        fake.releaseHeldRequest(true);
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
        clock.moveTimeSinceBootOn(serviceTimeout);
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0 && !sync->isDraining(); }, 60000));
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    }

    int requestsFor(const QByteArray& method, const QString& path) const {
        int count = 0;
        for (const FakeRequest& request : fake.requests())
            count += request.method == method && request.path == path ? 1 : 0;
        return count;
    }

    SteppedClock clock;
};

// A pin killed while the service holds it: checked only once the service's time-out has passed, it
// is found applied and never flipped back.
TEST_P(OutboxClockTest, AHeldToggleIsFlippedOnce) {
    const qint64 id = addPrompt(QStringLiteral("Pinned once"));
    pull();
    holdWhenItLeaves(QStringLiteral("togglePin"));
    LocalWrites writes(*store, *sync);
    ASSERT_TRUE(writes.togglePin(cachedPrompt(id)));
    ASSERT_NO_FATAL_FAILURE(killAndRestartShifted(0));

    ASSERT_NO_FATAL_FAILURE(drainWhileTheHeldRequestLands());

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_TRUE(servicePrompt(id).value("pinned").toBool());
    EXPECT_EQ(requestsFor("POST", QStringLiteral("/api/prompts/%1/pin").arg(id)), 0);
    EXPECT_TRUE(cachedPrompt(id)->pinned());
}

// An import killed while the service holds its third create: the three that may have left share one
// wait (not one time-out after another), then are looked for, so none is made twice.
TEST_P(OutboxClockTest, CreatesThatMayHaveLeftShareOneWait) {
    constexpr int count = 6;
    for (int i = 1; i <= count; ++i)
        enqueue(
            WriteOpKind::promptCreate, std::nullopt,
            {{"title", QStringLiteral("Imported %1").arg(i)}, {"prompt", QStringLiteral("Body %1").arg(i)}});
    ASSERT_NO_FATAL_FAILURE(killAndRestartShifted(3));

    ASSERT_NO_FATAL_FAILURE(drainWhileTheHeldRequestLands());

    EXPECT_TRUE(allOps().isEmpty());
    QHash<QString, int> copies;
    for (const QJsonValue& prompt : fake.prompts(account.userId))
        ++copies[prompt.toObject().value("title").toString()];
    EXPECT_EQ(copies.size(), count);
    for (int i = 1; i <= count; ++i)
        EXPECT_EQ(copies.value(QStringLiteral("Imported %1").arg(i)), 1) << "Imported " << i;
    EXPECT_EQ(requestsFor("POST", QStringLiteral("/api/prompts")), 3); // the three that never left
    EXPECT_EQ(sync->earlierSendWaits(), 1);
}

INSTANTIATE_TEST_SUITE_P(WallClock, OutboxClockTest,
                         ::testing::Values(ClockShift{"ForwardFiveMinutes", 5min},
                                           ClockShift{"ForwardAnHour", 1h}, ClockShift{"BackAnHour", -1h},
                                           ClockShift{"AnotherBootAnHourAhead", 1h, true},
                                           ClockShift{"AnotherBootAnHourBack", -1h, true}),
                         [](const ::testing::TestParamInfo<ClockShift>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace cadrel::test
