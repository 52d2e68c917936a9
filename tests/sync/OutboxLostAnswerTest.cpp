#include "core/sync/LocalWrites.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <functional>

namespace cadrel::test {
namespace {

using namespace cadrel::core;

// The service applies a write and the connection closes before any byte of its answer (a proxy
// between the client and the fake service loses it): the write still reaches the service exactly
// once, because nothing below the drain sends it again and the drain checks the service first.
class OutboxLostAnswerTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        proxy = std::make_unique<AnswerLosingProxy>(fake.port());
        APIClientConfig config = api->config();
        config.baseURL = proxy->baseUrl();
        api->updateConfig(config);
        writes = std::make_unique<LocalWrites>(*store, *sync);
    }
    void TearDown() override {
        writes.reset();
        SyncTest::TearDown();
    }

    // Drains until nothing is owed; a drain that lost an answer leaves its operation to be
    // checked once the service's time-out has passed.
    bool drainUntilNothingOwed() {
        return waitUntil([&] {
            drain();
            return allOps().isEmpty();
        });
    }

    int requestsFor(const QString& line) const { return int(requestLines().count(line)); }

    std::unique_ptr<AnswerLosingProxy> proxy;
    std::unique_ptr<LocalWrites> writes;
};

TEST_F(OutboxLostAnswerTest, PinCreateAndStampedEditEachReachTheServiceOnce) {
    struct Case {
        const char* name;
        // Makes the user's change and says which request carries it.
        std::function<QString(qint64 prompt, const QString& tag)> change;
        std::function<void(qint64 prompt, const QString& tag)> check;
    };
    const Case cases[] = {
        {"pin",
         [&](qint64 id, const QString&) {
             EXPECT_TRUE(writes->togglePin(cachedPrompt(id)));
             return QStringLiteral("POST /api/prompts/%1/pin").arg(id);
         },
         [&](qint64 id, const QString&) {
             EXPECT_TRUE(servicePrompt(id).value("pinned").toBool());
             EXPECT_TRUE(cachedPrompt(id)->pinned());
         }},
        {"create",
         [&](qint64, const QString& tag) {
             EXPECT_TRUE(writes->queuePromptCreate({{"title", "Created " + tag}, {"prompt", "Body " + tag}}));
             return QStringLiteral("POST /api/prompts");
         },
         [&](qint64, const QString& tag) {
             int onService = 0;
             for (const QJsonValue& record : fake.prompts(account.userId))
                 onService += int(record.toObject().value("title").toString() == "Created " + tag);
             int cached = 0;
             for (const CachedPromptPtr& prompt : store->allPrompts(true))
                 cached += int(prompt->title() == "Created " + tag);
             EXPECT_EQ(onService, 1);
             EXPECT_EQ(cached, 1);
         }},
        {"stamped title edit",
         [&](qint64 id, const QString& tag) {
             PromptEdit edit;
             edit.title = "Mine " + tag;
             EXPECT_TRUE(writes->updatePrompt(cachedPrompt(id), edit));
             return QStringLiteral("PUT /api/prompts/%1").arg(id);
         },
         [&](qint64 id, const QString& tag) {
             EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine " + tag);
             EXPECT_EQ(cachedPrompt(id)->title(), "Mine " + tag);
         }},
    };
    for (const Case& c : cases) {
        for (const int lost : {1, 3}) {
            const QString tag = QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name)).arg(lost);
            SCOPED_TRACE(tag.toStdString());
            const qint64 id = addPrompt("Prompt " + tag);
            pull();
            fake.clearRequests();
            proxy->loseNextWriteAnswers(lost);
            const int lostBefore = proxy->answersLost();

            const QString request = c.change(id, tag);
            ASSERT_TRUE(drainUntilNothingOwed());
            proxy->stopLosing();
            pull();

            EXPECT_GE(proxy->answersLost(), lostBefore + 1);
            EXPECT_EQ(requestsFor(request), 1);
            EXPECT_TRUE(sync->conflicts().isEmpty());
            c.check(id, tag);
        }
    }
}

} // namespace
} // namespace cadrel::test
