/*
 * Checks the ways the fake service can disturb requests: queued statuses, scripted answers,
 * dropped connections, delays, seeded random faults and held requests. Each test sets up a
 * disturbance, sends requests and compares what the client got with the service's own counts, log
 * or stored prompts. Queued disturbances are used up by requests as they arrive, so they must be
 * set up first and the number of requests sent matters.
 */
#include "tests/fakeservice/FakeServiceTestHelpers.h"
#include "tests/support/WaitUntil.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using cadrel::test::FakeRandomFaults;
using cadrel::test::FakeService;

TEST(FakeServiceFaults, QueuedStatusesApplyToExactlyTheNextRequests) {
    FakeService service;
    const auto account = service.addSignedInUser();
    FakeClient client(service);
    client.setToken(account.token);

    // The two failures go to the next two requests whatever their path: /api/prompts and
    // /api/auth/me both get 503, and the third request is answered normally.
    service.failNext(2, 503, R"({"error":"Maintenance"})");
    const Answer first = client.get("/api/prompts");
    EXPECT_EQ(first.status, 503);
    EXPECT_EQ(first.object().value("error").toString(), "Maintenance");
    EXPECT_EQ(client.get("/api/auth/me").status, 503);
    EXPECT_EQ(client.get("/api/prompts").status, 200);

    // This user has no prompts, so the 200 for pinning prompt 1 can only come from the script, not
    // from the endpoint.
    service.answerNext(1, 200, R"({"pinned":"yes"})", {{"Content-Type", "text/plain"}, {"X-Extra", "1"}});
    const Answer scripted = client.post("/api/prompts/1/pin");
    EXPECT_EQ(scripted.status, 200);
    EXPECT_EQ(scripted.body, R"({"pinned":"yes"})");

    service.failNext(1, 500);
    const Answer bare = client.post("/api/prompts", QJsonObject{{"title", "t"}});
    EXPECT_EQ(bare.status, 500);
    EXPECT_TRUE(bare.body.isEmpty());
    EXPECT_EQ(service.prompts(account.userId).size(), 0) << "a failed request never reaches the endpoint";
    // Two 503s, one scripted answer and one 500 make 4: a scripted 200 counts as a fault too.
    EXPECT_EQ(service.faultsInjected(), 4);

    // Every request is logged, faulted or not, with what the client sent.
    const auto log = service.requests();
    // Three GETs and two POSTs; the ASSERT also guards the log[4] reads below.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[4].method, "POST");
    EXPECT_EQ(log[4].path, "/api/prompts");
    EXPECT_EQ(log[4].header("authorization"), "Bearer " + account.token.toUtf8());
    EXPECT_EQ(log[4].json().toObject().value("title").toString(), "t");
    service.clearRequests();
    EXPECT_EQ(service.requestCount(), 0);
}

TEST(FakeServiceFaults, DroppedConnectionsGiveTheClientNoAnswer) {
    FakeService service;
    const auto account = service.addSignedInUser();

    QNetworkAccessManager network;
    QNetworkRequest request(service.baseUrl().resolved(QUrl("/api/auth/me")));
    request.setRawHeader("Authorization", "Bearer " + account.token.toUtf8());
    auto fetch = [&] {
        QNetworkReply* reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        EXPECT_TRUE(finished.wait(10000));
        // Read before the reply is handed to deleteLater(). With no HTTP answer the attribute is
        // an invalid QVariant, which toInt() turns into 0.
        const auto result = std::make_pair(
            reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        reply->deleteLater();
        return result;
    };

    // Qt resends a request once when a connection closes before any answer, so both tries are dropped.
    service.dropNext(2);
    const auto [error, status] = fetch();
    EXPECT_NE(error, QNetworkReply::NoError);
    EXPECT_EQ(status, 0);
    // One fetch produced both log entries, so a dropped request is still logged.
    EXPECT_EQ(service.requestCount(), 2);

    const auto [after, okStatus] = fetch();
    EXPECT_EQ(after, QNetworkReply::NoError);
    EXPECT_EQ(okStatus, 200);
}

TEST(FakeServiceFaults, DelaysHoldTheAnswerBack) {
    FakeService service;
    FakeClient client(service);
    service.delayNext(1, std::chrono::milliseconds(150));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.get("/api/auth/username-available?username=someone").status, 200);
    // The bound is 10 ms below the delay to allow for timer rounding.
    EXPECT_GE(timer.elapsed(), 140);
    EXPECT_EQ(service.faultsInjected(), 1);
}

// The same seed disturbs the same requests the same way; the bound caps the number of faults.
TEST(FakeServiceFaults, RandomFaultsAreDeterministicPerSeedAndBounded) {
    // Each call builds a new service, so two runs with one seed share no state and can be compared
    // request by request.
    auto outcomes = [](std::uint64_t seed) {
        FakeService service;
        service.setRandomFaults(FakeRandomFaults{seed, 0.3, 0.0, 0.2, std::chrono::milliseconds(5), 6});
        FakeClient client(service);
        QList<int> statuses;
        for (int i = 0; i < 40; ++i)
            statuses.append(client.get("/api/auth/username-available?username=someone").status);
        return std::make_pair(statuses, service.faultsInjected());
    };
    const auto [first, firstFaults] = outcomes(42);
    const auto [again, againFaults] = outcomes(42);
    const auto [other, otherFaults] = outcomes(7);
    EXPECT_EQ(first, again);
    EXPECT_EQ(firstFaults, againFaults);
    EXPECT_NE(first, other);
    EXPECT_LE(firstFaults, 6);
    // With at most 6 faults in 40 requests, at least 34 must succeed.
    EXPECT_GE(first.count(200), 34);
    for (int status : first)
        EXPECT_TRUE(status == 200 || status == 500 || status == 502 || status == 503) << status;
}

// A held request does nothing until the test lets it go (then it is handled as usual) or drops it
// (then the endpoint never runs and the client gets no answer).
TEST(FakeServiceFaults, AHeldRequestWaitsUntilLetGoOrDropped) {
    FakeService service;
    const auto account = service.addSignedInUser();
    for (const bool proceed : {true, false}) {
        SCOPED_TRACE(proceed ? "let go" : "dropped");
        // Read again on each pass, because the prompt let through on the first pass is still
        // stored on the second.
        const qsizetype before = service.prompts(account.userId).size();
        FakeClient client(service);
        client.setToken(account.token);
        // Counts from here: the GET is the first request and passes, the POST is the second and is
        // held.
        service.holdRequest(2);
        EXPECT_EQ(client.get("/api/prompts").status, 200);
        Answer answer;
        // The POST blocks until it is answered or dropped, so it needs its own thread while this
        // one releases it.
        std::thread sender([&] {
            answer = client.post("/api/prompts", QJsonObject{{"title", "Held"}, {"prompt", "x"}});
        });
        // An EXPECT on purpose: a failing ASSERT would return while the thread is still joinable,
        // and destroying it then ends the whole program.
        EXPECT_TRUE(cadrel::test::waitUntil([&] { return service.isHoldingRequest(); }));
        EXPECT_EQ(service.requestsInProgress(), 1);
        EXPECT_EQ(service.prompts(account.userId).size(), before);
        service.releaseHeldRequest(proceed);
        // The thread writes answer by reference, so it must be joined before answer is read.
        sender.join();
        // The client can have its answer slightly before the service has finished its own count.
        EXPECT_TRUE(cadrel::test::waitUntil([&] { return service.requestsInProgress() == 0; }));
        EXPECT_EQ(answer.status, proceed ? 201 : 0);
        EXPECT_EQ(service.prompts(account.userId).size(), before + (proceed ? 1 : 0));
        EXPECT_FALSE(service.isHoldingRequest());
    }
}
