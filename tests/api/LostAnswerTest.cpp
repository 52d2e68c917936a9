/*
 * Sends five kinds of write through a proxy placed between the client and the fake service, and
 * compares what the client reports with what the service received. Each row runs alone: the
 * request log is emptied, the proxy is armed, the write is sent and the proxy is disarmed. The
 * rows share one service, so the checks after the loop see their combined effect.
 */
#include "tests/api/ClientFixture.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/FakeService.h"

#include <gtest/gtest.h>

#include <functional>

namespace cadrel::test {
namespace {

using core::APIClient;
using core::TransportError;

// A write whose connection closes after the service applied it, before any answer byte, reaches
// the service once: the client reports a lost answer and leaves sending it again to its caller.
TEST(LostAnswer, AWriteIsSentOnceAndEndsAsALostAnswer) {
    FakeService fake;
    const FakeService::Account account = fake.addSignedInUser();
    const qint64 prompt = fake.addPrompt(account.userId, {{"title", "Mine"}, {"prompt", "Text"}});
    const qint64 collection = fake.addCollection(account.userId, {{"name", "Folder"}});
    AnswerLosingProxy proxy(fake.port());
    ClientFixture f(proxy.baseUrl(), account.token);
    const QString promptPath = QStringLiteral("/api/prompts/%1").arg(prompt);

    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        std::function<std::exception_ptr()> send;
    };
    // The rows run in this order on one prompt, so the delete comes after the pin and the edit
    // that address it.
    const Case cases[] = {
        {"bodiless POST", "POST", promptPath + "/pin",
         [&] { return failureOf(f.client->togglePin(prompt)); }},
        {"POST with a body", "POST", "/api/prompts",
         [&] {
             return failureOf(f.client->createPrompt({{"title", "New"}, {"prompt", "Body"}}));
         }},
        {"PUT", "PUT", promptPath,
         [&] {
             return failureOf(f.client->updatePrompt(prompt, {{"title", "Edited"}}, std::nullopt));
         }},
        {"PATCH", "PATCH", QStringLiteral("/api/collections/%1").arg(collection),
         [&] {
             return failureOf(f.client->updateCollection(collection, {{"name", "Renamed"}}));
         }},
        {"DELETE", "DELETE", promptPath, [&] { return failureOf(f.client->deletePrompt(prompt)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearRequests();
        // More losses than the one send expected, so a client that tried again would lose those
        // answers too and show up in the count below.
        proxy.loseNextWriteAnswers(3);
        const std::exception_ptr failure = c.send();
        proxy.stopLosing();

        // Stops here on a null pointer, which std::rethrow_exception must not be given.
        ASSERT_TRUE(isFailure<TransportError>(failure));
        try {
            std::rethrow_exception(failure);
        } catch (const TransportError& error) {
            EXPECT_EQ(error.code(), QNetworkReply::RemoteHostClosedError);
        }
        int received = 0;
        for (const FakeRequest& request : fake.requests())
            received += int(request.method == c.method && request.target() == c.path);
        EXPECT_EQ(received, 1);
    }
    // The service applied each write once: one pin, one created prompt.
    EXPECT_TRUE(fake.prompt(account.userId, prompt)->value("pinned").toBool());
    // A second toggle would have turned the pin off again, and a second create would make this 2;
    // the seeded prompt, titled "Mine" and then "Edited", is not counted.
    int created = 0;
    for (const QJsonValue& record : fake.prompts(account.userId))
        created += int(record.toObject().value("title").toString() == "New");
    EXPECT_EQ(created, 1);
}

} // namespace
} // namespace cadrel::test
