// Drain requests and the one local-first write path against the fake service over HTTP: a change
// queued while a drain runs is sent by the drain that follows it, whichever view queued it.
#include "core/sync/LocalWrites.h"
#include "tests/sync/SyncTestFixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <functional>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

class DrainRequestTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        writes = std::make_unique<LocalWrites>(*store, *sync);
    }
    void TearDown() override {
        writes.reset();
        SyncTest::TearDown();
    }

    // No drain runs or is owed, and the outbox is empty.
    bool settled() { return !sync->isDraining() && store->pendingWriteOps().isEmpty(); }
    void waitUntilSettled() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return settled(); }, 10000))
            << "left pending: " << store->pendingWriteOps().size();
    }

    std::unique_ptr<LocalWrites> writes;
};

// One row per view that writes: the library's toggles and bulk edits, the editor's update, the
// sidebar's rename, move and delete. Each change is made while the drain of an earlier write waits
// on the (slowed) service, after that drain has read its list of operations.
TEST_F(DrainRequestTest, AChangeQueuedWhileADrainRunsIsSentByTheNextDrain) {
    const qint64 first = addPrompt(QStringLiteral("First"));
    const qint64 second = addPrompt(QStringLiteral("Second"));
    const qint64 work = addCollection(QStringLiteral("Work"), {{"sortOrder", 1}});
    const qint64 home = addCollection(QStringLiteral("Home"), {{"sortOrder", 2}});
    pull();

    const struct {
        const char* view;
        std::function<void()> change;
        std::function<bool()> sent;
    } cases[] = {
        {"library: favourite", [&] { writes->toggleFavorite(cachedPrompt(second)); },
         [&] { return servicePrompt(second).value("favorite").toBool(); }},
        {"library: bulk tag",
         [&] { writes->batch([&] { writes->addTag(cachedPrompt(second), QStringLiteral("ml")); }); },
         [&] { return servicePrompt(second).value("tags").toArray().contains(QStringLiteral("ml")); }},
        {"editor: update",
         [&] {
             PromptEdit edit;
             edit.title = QStringLiteral("Second, edited");
             writes->updatePrompt(cachedPrompt(second), edit);
         },
         [&] { return servicePrompt(second).value("title") == QStringLiteral("Second, edited"); }},
        {"sidebar: rename",
         [&] {
             writes->updateCollection(cachedCollection(work), QStringLiteral("Work stuff"), std::nullopt,
                                      std::nullopt);
         },
         [&] { return serviceCollection(work).value("name") == QStringLiteral("Work stuff"); }},
        {"sidebar: move",
         [&] {
             writes->placeCollections({{home, work, 1}});
         },
         [&] { return serviceCollection(home).value("parentId").toInteger() == work; }},
        {"sidebar: delete", [&] { writes->deleteCollection(cachedCollection(home)); },
         [&] { return !serviceCollection(home).value("deletedAt").isNull(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        fake.delayNext(1, 300ms);
        writes->togglePin(cachedPrompt(first));
        ASSERT_TRUE(sync->isDraining()) << "the pin's drain waits on the service";
        c.change();
        EXPECT_EQ(store->pendingWriteOps().size(), 2);
        waitUntilSettled();
        EXPECT_TRUE(c.sent());
    }
}

TEST_F(DrainRequestTest, RequestsDuringADrainMakeOneMoreDrainNotOneEach) {
    const qint64 held = addPrompt(QStringLiteral("Held"));
    const qint64 id = addPrompt(QStringLiteral("Prompt"));
    pull();
    QSignalSpy draining(sync.get(), &SyncEngine::isDrainingChanged);
    fake.delayNext(1, 300ms);
    writes->togglePin(cachedPrompt(held));
    for (int i = 0; i < 3; ++i)
        writes->toggleFavorite(cachedPrompt(id));
    waitUntilSettled();
    EXPECT_EQ(draining.count(), 4) << "the first drain and one more: on, off, on, off";
    for (const WriteOpPtr& op : store->allWriteOps())
        ADD_FAILURE() << "left: " << op->kindRaw().toStdString() << " "
                      << op->lastError().value_or("").toStdString();
    EXPECT_TRUE(servicePrompt(id).value("favorite").toBool());
}

TEST_F(DrainRequestTest, DrainSettledWaitsForTheOwedDrain) {
    const qint64 id = addPrompt(QStringLiteral("Prompt"));
    pull();
    fake.delayNext(1, 200ms);
    writes->togglePin(cachedPrompt(id));
    writes->toggleArchive(cachedPrompt(id));
    QCoro::waitFor(sync->drainSettled());
    EXPECT_TRUE(settled());
    EXPECT_TRUE(servicePrompt(id).value("archived").toBool());
    QCoro::waitFor(sync->drainSettled()); // idle: ends at once
}

TEST_F(DrainRequestTest, SignOutDropsTheOwedDrain) {
    const qint64 id = addPrompt(QStringLiteral("Prompt"));
    pull();
    fake.delayNext(1, 300ms);
    writes->togglePin(cachedPrompt(id));
    writes->toggleFavorite(cachedPrompt(id));
    fake.clearRequests();
    ASSERT_TRUE(sync->resetForSignOut());
    QTest::qWait(600);
    EXPECT_FALSE(sync->isDraining());
    // The pin's request was on its way; the favourite's update is never sent.
    for (const QString& line : requestLines())
        EXPECT_FALSE(line.startsWith("PUT")) << line.toStdString();
}

TEST_F(DrainRequestTest, SyncNowPullsThenSendsTheOutbox) {
    const qint64 id = addPrompt(QStringLiteral("Prompt"));
    pull();
    // Queued while the drain could not run (as offline): nothing else will send it.
    writes->togglePin(cachedPrompt(id));
    waitUntilSettled();
    enqueue(WriteOpKind::promptUpdate, id,
            cachedPrompt(id)->toAPIPrompt()->fullPayload({{"title", "Renamed"}}));
    const qint64 added = addPrompt(QStringLiteral("Added elsewhere"));
    fake.clearRequests();
    sync->requestSync();
    waitUntilSettled();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sync->isPulling() && cachedPrompt(added); }, 10000));
    EXPECT_EQ(servicePrompt(id).value("title"), QStringLiteral("Renamed"));
    const QStringList lines = requestLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("GET "))
        << "the pull goes first: " << lines.join(", ").toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("PUT /api/prompts/%1").arg(id)));
}

// The payload of every update is built from the cached record: never an empty object.
TEST_F(DrainRequestTest, UpdatesCarryTheWholeRecord) {
    const qint64 id = addPrompt(QStringLiteral("Prompt"), {{"tags", QJsonArray{"a"}}});
    pull();
    PromptEdit edit;
    edit.promptText = QStringLiteral("Hello {{name}}");
    EXPECT_TRUE(writes->updatePrompt(cachedPrompt(id), edit));
    const QList<WriteOpPtr> ops = store->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    const QJsonObject payload = ops.first()->payload();
    EXPECT_EQ(payload.value("prompt"), "Hello {{name}}");
    EXPECT_EQ(payload.value("title"), "Prompt");
    EXPECT_EQ(payload.value("tags"), QJsonArray{"a"});
    EXPECT_EQ(ops.first()->lastSeenContentUpdatedAt(), cachedPrompt(id)->contentUpdatedAt());
    EXPECT_TRUE(cachedPrompt(id)->hasVariables());
    EXPECT_EQ(cachedPrompt(id)->syncState(), SyncState::pendingUpdate);
    waitUntilSettled();
    EXPECT_EQ(servicePrompt(id).value("prompt"), "Hello {{name}}");
}

} // namespace
} // namespace cadrel::test
