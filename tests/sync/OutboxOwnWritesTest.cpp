#include "core/sync/LocalWrites.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// The drain tells the user's own writes from another device's: an edit queued after the user's own
// toggle, trash or restore takes the stamp that operation left only when nothing else changed on the
// service meanwhile, and a copy of the user's own edit that lands late is never shown as a
// conflict with itself.
class OutboxOwnWritesTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        writes = std::make_unique<LocalWrites>(*store, *sync);
    }
    void TearDown() override {
        writes.reset();
        SyncTest::TearDown();
    }

    bool editTitle(qint64 id, const QString& title) {
        PromptEdit edit;
        edit.title = title;
        return writes->updatePrompt(cachedPrompt(id), edit);
    }

    int versionsNamed(qint64 id, const QString& title) const {
        int count = 0;
        for (const QJsonValue& version : fake.versions(account.userId, id))
            count += version.toObject().value("title").toString() == title ? 1 : 0;
        return count;
    }

    std::unique_ptr<LocalWrites> writes;
};

struct OwnOperation {
    const char* name;
    // The operation's request to the service.
    const char* request;
    // The prompt starts in the trash (a restore takes it out).
    bool startsTrashed;
    std::function<bool(LocalWrites&, const CachedPromptPtr&)> make;
    std::function<bool(const QJsonObject& service)> applied;
};

void PrintTo(const OwnOperation& operation, std::ostream* os) {
    *os << operation.name;
}

class OutboxOperationThenEditTest : public OutboxOwnWritesTest,
                                    public ::testing::WithParamInterface<OwnOperation> {
protected:
    qint64 promptSeenHere() {
        const qint64 id = addPrompt(QStringLiteral("Shared"), {{"description", "Seen before"}});
        pull();
        if (GetParam().startsTrashed) {
            fake.deletePrompt(account.userId, id);
            pull();
        }
        return id;
    }

    // The user edits the prompt while the operation's request is held at the service, and the
    // program is killed there; the restart finds the operation in flight. `meanwhile` runs between
    // the kill and the restart. The held request lands, then the service's time-out for it passes
    // (on the time since boot, which the test moves), and the restarted drain runs.
    void killWithAnEditMadeWhileTheOperationIsOut(qint64 id, const std::function<void()>& meanwhile = {}) {
        clock.holdTimeSinceBoot();
        sync->setClock(clock);
        sync->setServiceRequestTimeout(serviceTimeout);
        api->beforeRequest = [this](const QString& operation) {
            if (operation == QLatin1String(GetParam().request))
                fake.holdRequest(1);
        };
        ASSERT_TRUE(GetParam().make(*writes, cachedPrompt(id)));
        ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
        ASSERT_TRUE(editTitle(id, QStringLiteral("Mine")));
        const QString snapshot = m_temp.filePath(QStringLiteral("killed-%1.store").arg(id));
        snapshotStore(snapshot);
        writes.reset();
        restartFrom(snapshot);
        writes = std::make_unique<LocalWrites>(*store, *sync);
        sync->setClock(clock);
        sync->setServiceRequestTimeout(serviceTimeout);
        fake.releaseHeldRequest(true);
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
        if (meanwhile)
            meanwhile();
        clock.moveTimeSinceBootOn(serviceTimeout);
        drain();
    }

    static constexpr std::chrono::milliseconds serviceTimeout = 3s;
    SteppedClock clock;

    qint64 promptQueuedWithAnEdit() {
        const qint64 id = promptSeenHere();
        // One change set: the drain the toggle asks for starts once the edit is queued behind it.
        EXPECT_TRUE(writes->batch([&] {
            EXPECT_TRUE(GetParam().make(*writes, cachedPrompt(id)));
            EXPECT_TRUE(editTitle(id, QStringLiteral("Mine")));
        }));
        return id;
    }
};

// Another device changed the prompt since the last pull: the toggle's read-back carries that change
// in its stamp, so the edit keeps its own stamp and meets the change as a conflict, exactly as it
// would without the toggle. The other device's change is kept; the toggle itself goes through.
TEST_P(OutboxOperationThenEditTest, AnotherDevicesChangeIsRaisedNotOverwritten) {
    const qint64 id = promptQueuedWithAnEdit();
    ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"description", "Changed on the web"}}));

    drain();

    const QJsonObject service = servicePrompt(id);
    EXPECT_TRUE(GetParam().applied(service));
    EXPECT_EQ(service.value("description").toString(), "Changed on the web");
    EXPECT_EQ(service.value("title").toString(), "Shared");
    EXPECT_TRUE(sync->conflict(SyncEngine::ConflictKey{SyncKind::prompt, id}).has_value());
}

// The same, and the user edits the prompt again once the read-back has come: that edit is built on
// what the library shows, which lacks the other device's change, so it meets the change too.
TEST_P(OutboxOperationThenEditTest, AnEditMadeAfterTheReadBackMeetsTheChangeToo) {
    const qint64 id = promptQueuedWithAnEdit();
    ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"description", "Changed on the web"}}));
    drain();
    ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }));
    PromptEdit edit;
    edit.model = QStringLiteral("another-model");
    ASSERT_TRUE(writes->updatePrompt(cachedPrompt(id), edit));

    drain();

    EXPECT_EQ(servicePrompt(id).value("description").toString(), "Changed on the web");
    EXPECT_TRUE(sync->conflict(SyncEngine::ConflictKey{SyncKind::prompt, id}).has_value());
}

// Nothing changed elsewhere: the edit goes out on the stamp the user's own operation left.
TEST_P(OutboxOperationThenEditTest, TheUsersOwnOperationIsNoConflict) {
    const qint64 id = promptQueuedWithAnEdit();

    drain();

    const QJsonObject service = servicePrompt(id);
    EXPECT_TRUE(GetParam().applied(service));
    EXPECT_EQ(service.value("title").toString(), "Mine");
    EXPECT_EQ(service.value("description").toString(), "Seen before");
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_TRUE(allOps().isEmpty());
}

// The user edits the prompt while their own operation is already under way (its drain has looked
// for edits behind it and is sending it): the edit is made on top of the operation, not on top of
// anything another device did, so it goes out after it without a conflict.
TEST_P(OutboxOperationThenEditTest, AnEditMadeWhileTheOperationIsOutIsNoConflict) {
    const qint64 id = promptSeenHere();
    bool edited = false;
    api->beforeRequest = [&](const QString& operation) {
        if (operation == QLatin1String(GetParam().request) && !std::exchange(edited, true)) {
            EXPECT_TRUE(editTitle(id, QStringLiteral("Mine")));
        }
    };
    ASSERT_TRUE(GetParam().make(*writes, cachedPrompt(id)));

    drain();
    ASSERT_TRUE(edited);
    const auto owed = [&] {
        const QList<WriteOpPtr> ops = allOps();
        return std::any_of(ops.cbegin(), ops.cend(), [](const WriteOpPtr& op) {
            return op->status() == WriteOpStatus::pending || op->status() == WriteOpStatus::inFlight;
        });
    };
    EXPECT_TRUE(waitUntil([&] { return !sync->isDraining() && !owed(); }, 60000));

    const QJsonObject service = servicePrompt(id);
    EXPECT_TRUE(GetParam().applied(service));
    EXPECT_EQ(service.value("title").toString(), "Mine");
    EXPECT_EQ(service.value("description").toString(), "Seen before");
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_TRUE(allOps().isEmpty());
}

// The same edit, and the program is killed before the operation's answer is back (the operation
// lands at the service meanwhile): the restart finds it applied, and the edit is still the user's own
// on top of it. Another device's change, made before the operation left or after it landed, is
// raised after the restart, never overwritten.
TEST_P(OutboxOperationThenEditTest, AnEditMadeWhileTheOperationIsOutIsNoConflictAfterAKill) {
    enum class Web { unchanged, changedBeforeTheOperation, changedAfterItLanded };
    for (const Web web : {Web::unchanged, Web::changedBeforeTheOperation, Web::changedAfterItLanded}) {
        SCOPED_TRACE(int(web));
        const qint64 id = promptSeenHere();
        const auto changeOnTheWeb = [&] {
            ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"description", "Changed on the web"}}));
        };
        if (web == Web::changedBeforeTheOperation)
            changeOnTheWeb();
        ASSERT_NO_FATAL_FAILURE(killWithAnEditMadeWhileTheOperationIsOut(
            id, web == Web::changedAfterItLanded ? std::function<void()>(changeOnTheWeb) : nullptr));

        const QJsonObject service = servicePrompt(id);
        const bool conflict = sync->conflict(SyncEngine::ConflictKey{SyncKind::prompt, id}).has_value();
        EXPECT_TRUE(GetParam().applied(service));
        if (web == Web::unchanged) {
            EXPECT_EQ(service.value("title").toString(), "Mine");
            EXPECT_EQ(service.value("description").toString(), "Seen before");
            EXPECT_FALSE(conflict);
            EXPECT_TRUE(allOps().isEmpty());
            EXPECT_EQ(cachedPrompt(id)->title(), "Mine");
        } else {
            EXPECT_EQ(service.value("description").toString(), "Changed on the web");
            EXPECT_EQ(service.value("title").toString(), "Shared");
            EXPECT_TRUE(conflict);
        }
        api->beforeRequest = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OutboxOperationThenEditTest,
    ::testing::Values(OwnOperation{"Pin", "togglePin", false,
                                   [](LocalWrites& w, const CachedPromptPtr& p) { return w.togglePin(p); },
                                   [](const QJsonObject& s) { return s.value("pinned").toBool(); }},
                      OwnOperation{
                          "Archive", "toggleArchive", false,
                          [](LocalWrites& w, const CachedPromptPtr& p) { return w.toggleArchive(p); },
                          [](const QJsonObject& s) { return s.value("archived").toBool(); }},
                      OwnOperation{"Trash", "deletePrompt", false,
                                   [](LocalWrites& w, const CachedPromptPtr& p) { return w.moveToTrash(p); },
                                   [](const QJsonObject& s) { return s.value("deletedAt").isString(); }},
                      OwnOperation{"Restore", "restorePrompt", true,
                                   [](LocalWrites& w, const CachedPromptPtr& p) { return w.restore(p); },
                                   [](const QJsonObject& s) { return s.value("deletedAt").isNull(); }}),
    [](const ::testing::TestParamInfo<OwnOperation>& info) { return std::string(info.param.name); });

// Killed while a slow service holds a stamped title edit, restarted at once: the check finds the
// edit not yet there and sends it again; the first copy lands just before the second arrives, which
// the service refuses for the stamp the first one moved. That refusal is the user's own edit, not
// another device's: nothing is asked, the edit is there once.
TEST_F(OutboxOwnWritesTest, AnEditsLateFirstCopyIsNotItsOwnConflict) {
    const qint64 id = addPrompt(QStringLiteral("Draft title"));
    pull();
    ASSERT_TRUE(editTitle(id, QStringLiteral("Final title")));
    ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHoldsRequest(1));
    api->beforeRequest = [&](const QString& operation) {
        if (operation != QLatin1String("updatePrompt") || !fake.isHoldingRequest())
            return;
        fake.releaseHeldRequest(true);
        while (fake.requestsInProgress() > 0)
            QThread::msleep(1);
    };

    drain();

    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(servicePrompt(id).value("title").toString(), "Final title");
    EXPECT_EQ(cachedPrompt(id)->title(), "Final title");
}

// A prompt another device moved to the trash, restored here with an edit queued after the restore:
// the edit is the user's own on top of their own restore, so it goes out after it without a
// conflict blaming another device.
TEST_F(OutboxOwnWritesTest, AnEditAfterTheUsersRestoreIsNoConflict) {
    const qint64 id = addPrompt(QStringLiteral("Back from the trash"), {{"description", "Kept"}});
    pull();
    fake.deletePrompt(account.userId, id);
    pull();
    ASSERT_TRUE(cachedPrompt(id) && cachedPrompt(id)->deletedAt().has_value());
    ASSERT_TRUE(writes->restore(cachedPrompt(id)));
    ASSERT_TRUE(editTitle(id, QStringLiteral("Restored and renamed")));

    drain();

    const QJsonObject service = servicePrompt(id);
    EXPECT_TRUE(service.value("deletedAt").isNull());
    EXPECT_EQ(service.value("title").toString(), "Restored and renamed");
    EXPECT_EQ(service.value("description").toString(), "Kept");
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_TRUE(allOps().isEmpty());
}

} // namespace
} // namespace cadrel::test
