#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QJsonArray>

#include <chrono>
#include <utility>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// The user's own restore moves the prompt's stamp on the service. When its outcome is learnt late
// (its answer lost, or the program stopped while the service held it), the edits the user queued
// behind it are still the user's own on top of it: they reach the service, never as a conflict
// "changed on another device".
class OutboxOwnRestoreTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        fake.setTrashRefusesEdits(true);
        proxy = std::make_unique<AnswerLosingProxy>(fake.port());
        useProxy();
        offlineEngine.offline = true;
        offline = std::make_unique<LocalWrites>(*store, offlineEngine);
        writes = std::make_unique<LocalWrites>(*store, *sync);
    }
    void TearDown() override {
        writes.reset();
        offline.reset();
        SyncTest::TearDown();
    }
    void useProxy() {
        APIClientConfig config = api->config();
        config.baseURL = proxy->baseUrl();
        api->updateConfig(config);
    }

    bool drainUntilNothingOwed() {
        return waitUntil([&] {
            drain();
            return allOps().isEmpty() || !sync->conflicts().isEmpty();
        });
    }

    std::unique_ptr<AnswerLosingProxy> proxy;
    FakeSyncEngine offlineEngine;
    std::unique_ptr<LocalWrites> offline;
    std::unique_ptr<LocalWrites> writes;
};

// Trashed, restored and tagged offline; the restore's answer is lost once.
TEST_F(OutboxOwnRestoreTest, ATagQueuedBehindARestoreWhoseAnswerWasLostReachesTheService) {
    const qint64 id = addPrompt("Trashed and back", {{"tags", QJsonArray{"draft"}}});
    pull();
    ASSERT_TRUE(offline->moveToTrash(cachedPrompt(id)));
    ASSERT_TRUE(offline->restore(cachedPrompt(id)));
    PromptEdit tag;
    tag.tags = QStringList{"draft", "weekly"};
    ASSERT_TRUE(offline->updatePrompt(cachedPrompt(id), tag));
    api->beforeRequest = [this, done = false](const QString& leaving) mutable {
        if (leaving != QLatin1String("restorePrompt") || std::exchange(done, true))
            return;
        proxy->loseNextWriteAnswers(1);
    };

    ASSERT_TRUE(drainUntilNothingOwed());

    EXPECT_EQ(proxy->answersLost(), 1);
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_TRUE(allOps().isEmpty());
    const QJsonObject service = servicePrompt(id);
    EXPECT_EQ(service.value("tags").toArray(), (QJsonArray{"draft", "weekly"}));
    EXPECT_FALSE(service.value("deletedAt").isString());
    EXPECT_EQ(cachedPrompt(id)->tags(), (QStringList{"draft", "weekly"}));
}

// "Keep mine" for a prompt the user had moved to the trash while another device edited it: its
// restore, the kept version and the trash again go out, and the program is stopped while the service
// holds one of them (then carries it out). The restarted drain ends with the user's version on the
// service, in the trash, and no conflict.
TEST_F(OutboxOwnRestoreTest, KeepMineStoppedWhileTheServiceHoldsOneOfItsStepsEndsWithTheUsersVersion) {
    int n = 0;
    for (const char* held : {"restorePrompt", "updatePrompt", "deletePrompt"}) {
        SCOPED_TRACE(held);
        const QString mine = QStringLiteral("Mine %1").arg(++n);
        const qint64 id = addPrompt(QStringLiteral("Kept %1").arg(n));
        pull();
        PromptEdit edit;
        edit.title = mine;
        ASSERT_TRUE(offline->updatePrompt(cachedPrompt(id), edit));
        ASSERT_TRUE(offline->moveToTrash(cachedPrompt(id)));
        ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"title", "Theirs"}, {"description", "Web"}}));
        drain();
        ASSERT_EQ(sync->conflicts().size(), 1);

        api->beforeRequest = [this, held, done = false](const QString& leaving) mutable {
            if (leaving == QLatin1String(held) && !std::exchange(done, true))
                fake.holdRequest(1);
        };
        ConflictResolver resolver(*api, *writes, *sync);
        ASSERT_TRUE(resolver.keepMine(sync->conflicts().keys().constFirst()));
        ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
        const QString snapshot = m_temp.filePath(QStringLiteral("kept-%1.store").arg(n));
        snapshotStore(snapshot);
        writes.reset();
        offline.reset();
        ASSERT_NO_FATAL_FAILURE(restartFrom(snapshot));
        useProxy();
        offline = std::make_unique<LocalWrites>(*store, offlineEngine);
        writes = std::make_unique<LocalWrites>(*store, *sync);
        fake.releaseHeldRequest(true);
        fake.holdRequest(0);
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));

        ASSERT_TRUE(drainUntilNothingOwed());

        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_TRUE(allOps().isEmpty());
        const QJsonObject service = servicePrompt(id);
        EXPECT_EQ(service.value("title").toString(), mine);
        EXPECT_TRUE(service.value("deletedAt").isString());
        EXPECT_EQ(cachedPrompt(id)->title(), mine);
    }
}

} // namespace
} // namespace cadrel::test
