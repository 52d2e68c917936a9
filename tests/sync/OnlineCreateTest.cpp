// A prompt created on the service at once (the editor's Save and the other online creates) follows
// the drain's rules: an answer lost after the request left is handed to the outbox, which checks
// the service for the copy before anything is sent again, also after a restart; and nothing it
// writes lands once the account that asked has ended here.
#include "core/sync/OnlineCreate.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QJsonArray>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using Kind = OnlineCreate::Result::Kind;

class OnlineCreateTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        proxy = std::make_unique<AnswerLosingProxy>(fake.port());
        throughProxy();
    }
    void TearDown() override {
        writes.reset();
        SyncTest::TearDown();
    }

    // The client (again, after a restart) talks to the service through the proxy.
    void throughProxy() {
        APIClientConfig config = api->config();
        config.baseURL = proxy->baseUrl();
        api->updateConfig(config);
        writes = std::make_unique<LocalWrites>(*store, *sync);
    }

    OnlineCreate::Result create(const QString& title) {
        return awaitTask(
            OnlineCreate::run(*api, *writes, QJsonObject{{"title", title}, {"prompt", "Body of " + title}}));
    }

    int onService(const QString& title) const {
        int count = 0;
        for (const QJsonValue& record : fake.prompts(account.userId))
            count += int(record.toObject().value("title").toString() == title);
        return count;
    }
    int cached(const QString& title) const {
        int count = 0;
        for (const CachedPromptPtr& prompt : store->allPrompts(true))
            count += int(prompt->title() == title);
        return count;
    }
    // Runs a create whose result the test looks at later.
    QCoro::Task<> createInto(std::optional<OnlineCreate::Result>& result, QJsonObject payload) {
        result = co_await OnlineCreate::run(*api, *writes, std::move(payload));
    }
    bool drainUntilNothingOwed() {
        return waitUntil([&] {
            drain();
            return allOps().isEmpty();
        });
    }

    std::unique_ptr<AnswerLosingProxy> proxy;
    std::unique_ptr<LocalWrites> writes;
};

TEST_F(OnlineCreateTest, AnAnsweredCreateIsStoredAtOnce) {
    const OnlineCreate::Result result = create("Answered");
    ASSERT_EQ(result.kind, Kind::created);
    ASSERT_TRUE(result.record);
    EXPECT_TRUE(cachedPrompt(result.record->id));
    EXPECT_TRUE(allOps().isEmpty());
}

// The service made the prompt and the answer was lost: the outbox confirms it by finding that copy,
// in this run or after a restart of the client, and never sends it again.
TEST_F(OnlineCreateTest, ALostAnswerIsConfirmedByTheOutboxWithoutASecondCopy) {
    for (const bool restarts : {false, true}) {
        const QString title = restarts ? "Lost then restarted" : "Lost";
        SCOPED_TRACE(title.toStdString());
        fake.clearRequests();
        proxy->loseNextWriteAnswers(1);
        const OnlineCreate::Result result = create(title);
        EXPECT_EQ(result.kind, Kind::confirming);
        EXPECT_EQ(result.message, OnlineCreate::confirmingText());
        ASSERT_EQ(allOps().size(), 1);
        EXPECT_EQ(allOps().first()->status(), WriteOpStatus::inFlight);
        if (restarts) {
            writes.reset();
            restart();
            throughProxy();
        }
        ASSERT_TRUE(drainUntilNothingOwed());
        pull();
        EXPECT_EQ(requestLines().count("POST /api/prompts"), 1);
        EXPECT_EQ(onService(title), 1);
        EXPECT_EQ(cached(title), 1);
    }
}

// A duplicate whose connection dropped before the service made it: the prompt it copies (the same
// text) is not taken for its copy, so the drain makes it.
TEST_F(OnlineCreateTest, ADroppedDuplicateIsMadeAndNotMatchedToItsOriginal) {
    addPrompt("Original", {{"prompt", "Shared text"}});
    pull();
    fake.dropNext(1);
    const OnlineCreate::Result result = awaitTask(OnlineCreate::run(
        *api, *writes, QJsonObject{{"title", "Original (copy)"}, {"prompt", "Shared text"}}));
    EXPECT_EQ(result.kind, Kind::confirming);
    ASSERT_TRUE(drainUntilNothingOwed());
    pull();
    EXPECT_EQ(onService("Original"), 1);
    EXPECT_EQ(onService("Original (copy)"), 1);
    EXPECT_EQ(cached("Original (copy)"), 1);
}

// A create that never reached the service (refused connection) is not handed over: it failed, and
// the user may save it again.
TEST_F(OnlineCreateTest, ACreateThatNeverLeftFailsAndQueuesNothing) {
    APIClientConfig config = api->config();
    config.baseURL = QUrl(QStringLiteral("http://127.0.0.1:1"));
    api->updateConfig(config);
    const OnlineCreate::Result result = create("Never left");
    EXPECT_EQ(result.kind, Kind::failed);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_TRUE(allOps().isEmpty());
}

// While the outbox owes creates of its own (an import's, not sent yet), a new one waits behind them
// in the outbox instead of going out before them.
TEST_F(OnlineCreateTest, ACreateBehindOwedCreatesIsQueued) {
    ASSERT_TRUE(writes->queuePromptCreate({{"title", "Imported"}, {"prompt", "Body of Imported"}}));
    const OnlineCreate::Result second = create("Second");
    EXPECT_EQ(second.kind, Kind::queued);
    EXPECT_EQ(second.message, OnlineCreate::queuedText());
    EXPECT_EQ(allOps().size(), 2);
    ASSERT_TRUE(drainUntilNothingOwed());
    pull();
    EXPECT_EQ(onService("Imported"), 1);
    EXPECT_EQ(onService("Second"), 1);
    EXPECT_EQ(cached("Second"), 1);
}

// The answer arrives after the account that asked signed out and another signed in: nothing of it
// lands in the next account's store.
TEST_F(OnlineCreateTest, AnAnswerAfterItsAccountEndedIsNotStored) {
    const FakeService::Account other = fake.addSignedInUser("other");
    fake.holdRequest(1);
    std::optional<OnlineCreate::Result> result;
    QCoro::Task<> running = createInto(result, QJsonObject{{"title", "Theirs"}, {"prompt", "x"}});
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    ASSERT_TRUE(sync->resetForSignOut());
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(other.userId)));
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->kind, Kind::accountEnded);
    EXPECT_TRUE(store->allPrompts(true).isEmpty());
    EXPECT_TRUE(allOps().isEmpty());
}

} // namespace
} // namespace cadrel::test
