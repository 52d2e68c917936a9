#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using namespace std::chrono_literals;
using core::DecodingError;
using core::RequestLimits;
using core::TransportError;

class RequestLimitsTest : public ::testing::Test {
protected:
    RequestLimitsTest() { client.client->setLimits(limits); }

    QCoro::Task<core::SyncDelta> feedPage() {
        return client.client->getSyncChanges(std::nullopt, std::nullopt, std::nullopt);
    }

    // The transport error a feed request ends with; fails the test otherwise.
    std::optional<TransportError> transportErrorOfFeed() {
        try {
            awaitTask(feedPage());
        } catch (const TransportError& error) {
            return error;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "other error: " << error.what();
            return std::nullopt;
        }
        ADD_FAILURE() << "the request succeeded";
        return std::nullopt;
    }

    RequestLimits limits{.idleTimeout = 800ms, .deadline = 2000ms, .maxAnswerBytes = 1024 * 1024};
    FakeService fake;
    FakeService::Account account = fake.addSignedInUser();
    ClientFixture client{fake.baseUrl(), account.token};
};

// An answer that never comes and one that trickles in forever both end, in words the user reads.
TEST_F(RequestLimitsTest, SilentAndTricklingAnswersEndWithATimeOut) {
    fake.delayNext(1, 5000ms);
    QElapsedTimer clock;
    clock.start();
    std::optional<TransportError> silent = transportErrorOfFeed();
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->code(), QNetworkReply::TimeoutError);
    EXPECT_EQ(silent->description(), QStringLiteral("The service did not answer in time"));

    // One byte every 300 ms keeps the idle time-out from ever firing; the deadline still does.
    fake.streamNext(1, 100, 1, 300ms);
    clock.restart();
    std::optional<TransportError> trickle = transportErrorOfFeed();
    ASSERT_TRUE(trickle);
    EXPECT_EQ(trickle->description(), QStringLiteral("The service did not answer in time"));
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 10'000);

    // A slow answer within both limits still arrives.
    fake.streamNext(1, 40, 10, 100ms);
    EXPECT_NO_THROW(awaitTask(feedPage()));
}

// Answers beyond the cap are refused whether their size is announced or only seen while reading.
TEST_F(RequestLimitsTest, AnswersBeyondTheSizeCapAreRefused) {
    const QByteArray announced = R"({"items":[]})" + QByteArray(2 * 1024 * 1024, ' ');
    fake.answerNext(1, 200, announced);
    const std::exception_ptr first = failureOf(feedPage());
    fake.streamNext(1, 3 * 1024 * 1024, 64 * 1024, 0ms);
    const std::exception_ptr second = failureOf(feedPage());
    for (const std::exception_ptr& failure : {first, second}) {
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.detail(), QStringLiteral("the service's answer is larger than 1 MB"));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "other error: " << error.what();
        }
    }

    // Just under the cap is fine.
    fake.streamNext(1, 1000 * 1024, 64 * 1024, 0ms);
    EXPECT_NO_THROW(awaitTask(feedPage()));
}

// A create is answered with the record it made, so its answer is allowed to be as large as the text
// sent; one that only needs the status succeeds on any 2xx, however large the answer.
TEST_F(RequestLimitsTest, ACreateIsAnsweredInFullOrOnlyByItsStatus) {
    fake.setCompressesAnswers(false);                      // the cap counts the bytes as they arrive
    const QString text(2 * 1024 * 1024, QLatin1Char('x')); // twice the cap
    // Only the size cap is under test here: generous times, for a busy or instrumented build.
    client.client->setLimits(
        {.idleTimeout = 60000ms, .deadline = 120000ms, .maxAnswerBytes = limits.maxAnswerBytes});
    const core::Prompt created = awaitTask(client.client->createPrompt({{"title", "Big"}, {"prompt", text}}));
    EXPECT_EQ(created.promptText.size(), text.size());

    fake.streamNext(1, 8 * 1024 * 1024, 256 * 1024, 0ms);
    EXPECT_NO_THROW(awaitTask(client.client->createPromptIgnoringAnswer({{"title", "T"}, {"prompt", "P"}})));
    fake.streamNext(1, 8 * 1024 * 1024, 256 * 1024, 0ms);
    EXPECT_TRUE(
        isFailure<DecodingError>(failureOf(client.client->createPrompt({{"title", "T"}, {"prompt", "P"}}))));
    fake.failNext(1, 503, R"({"error":"Down"})");
    EXPECT_TRUE(failureOf(client.client->createPromptIgnoringAnswer({{"title", "T"}, {"prompt", "P"}})));
}

} // namespace
} // namespace cadrel::test
