/*
 * Checks how APIClient turns a call into an HTTP request, and the answer into a value or an error.
 * RawHTTPServer hands out queued answers in order and records the requests, so a test queues one
 * answer per expected request, awaits the calls and then inspects the record. ClientFixture adds a
 * token store with a log of saves and deletes and a count of expiry notices, which show whether a
 * session was ended. The last two tests use FakeService with delayed answers to observe a client
 * while requests are still under way.
 */
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/DecodingError.h"
#include "core/api/GoogleStartResponse.h"
#include "core/api/TransportError.h"
#include "core/models/Prompt.h"
#include "tests/api/ClientFixture.h"
#include "tests/api/RawHTTPServer.h"
#include "tests/support/FakeService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace cadrel::core;
using namespace cadrel::test;
using Method = APIClient::Method;

namespace {

// Headers outside this list, such as Host, are ignored by the order check. If-Unmodified-Since is
// listed although the order test does not expect it, so sending it there would fail the
// comparison.
const QList<QByteArray> ourHeaders = {"Content-Type",   "User-Agent", "X-App-Version",
                                      "X-App-Platform", "X-Extra",    "If-Unmodified-Since",
                                      "Authorization"};

// The request's headers that the client sets itself, in wire order.
QList<QByteArray> clientHeaderOrder(const RawHTTPServer::Request& request) {
    QList<QByteArray> names;
    // Walking the sent names on the outside keeps wire order, and a header sent twice appears
    // twice. The listed spelling is returned, so letter case on the wire does not matter.
    for (const QByteArray& name : request.headerNames()) {
        for (const QByteArray& ours : ourHeaders) {
            if (name.compare(ours, Qt::CaseInsensitive) == 0)
                names.append(ours);
        }
    }
    return names;
}

} // namespace

TEST(APIClientCore, StandardHeadersInOrderWithTheBearerTokenLast) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok-1"));
    // The extra header has to land after the standard ones and before Authorization.
    awaitTask(f.client->request(Method::get, "/api/prompts", std::nullopt, true, {{"X-Extra", "1"}}));

    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(server.requests().size(), 1);
    const auto& sent = server.requests().first();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/prompts");
    EXPECT_EQ(clientHeaderOrder(sent), (QList<QByteArray>{"Content-Type", "User-Agent", "X-App-Version",
                                                          "X-App-Platform", "X-Extra", "Authorization"}));
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("User-Agent"), "CadrelMac/1.2.3 (build 9; Linux 6.1)");
    EXPECT_EQ(sent.header("X-App-Version"), "1.2.3");
    EXPECT_EQ(sent.header("X-App-Platform"), "macos");
    EXPECT_EQ(sent.header("X-Extra"), "1");
    EXPECT_EQ(sent.header("Authorization"), "Bearer tok-1");
    EXPECT_TRUE(sent.body.isEmpty());
}

TEST(APIClientCore, BodilessWritesDeclareAnEmptyBody) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    awaitTask(f.client->restorePrompt(1));
    awaitTask(f.client->request(Method::put, "/api/x", std::nullopt, true));
    for (const auto& sent : server.requests()) {
        // With no body given, a POST or PUT still has to state a length of zero instead of leaving
        // the header out.
        EXPECT_EQ(sent.header("Content-Length"), "0") << sent.method.toStdString();
        EXPECT_TRUE(sent.body.isEmpty());
    }
}

TEST(APIClientCore, ExtraHeadersReplaceStandardOnesButNeverTheBearerValue) {
    struct Case {
        bool requiresAuth;
        APIClient::Headers extra;
        QByteArray contentType;
        QByteArray authorization; // empty: no header
    };
    // The caller's Authorization goes out only when the request needs no sign-in: "Basic abc" is
    // sent in the second row, but gives way to "Bearer tok-1" in the third. Other standard headers
    // can be replaced even on a signed-in request, as text/plain shows.
    const Case cases[] = {
        {false, {}, "application/json", ""},
        {false, {{"Authorization", "Basic abc"}}, "application/json", "Basic abc"},
        {true, {{"Authorization", "Basic abc"}}, "application/json", "Bearer tok-1"},
        {true, {{"Content-Type", "text/plain"}}, "text/plain", "Bearer tok-1"},
    };
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok-1"));
    for (const Case& c : cases)
        awaitTask(f.client->request(Method::post, "/api/x", QJsonObject{}, c.requiresAuth, c.extra));

    // The loop below indexes the requests by case, so a missing one has to stop the test here.
    ASSERT_EQ(server.requests().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& sent = server.requests().at(qsizetype(i));
        EXPECT_EQ(sent.header("Content-Type"), cases[i].contentType) << i;
        // header() gives an empty value for an absent header as well, so presence is checked
        // separately.
        EXPECT_EQ(sent.hasHeader("Authorization"), !cases[i].authorization.isEmpty()) << i;
        EXPECT_EQ(sent.header("Authorization"), cases[i].authorization) << i;
        // An empty JSON object is still a body and goes out as two characters, unlike nullopt,
        // which sends none.
        EXPECT_EQ(sent.body, "{}") << i;
    }
}

TEST(APIClientCore, UnauthorizedWithoutATokenSendsNothing) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl());
    // The fixture is given no token, so the client fails the call itself before anything reaches
    // the network.
    const auto error = apiErrorOf(f.client->request(Method::get, "/api/prompts", std::nullopt, true));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, APIError::unauthorized());
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(error->errorDescription(), "Session expired");

    EXPECT_EQ(apiErrorOf(f.client->getMe()), APIError::unauthorized());
    EXPECT_EQ(apiErrorOf(f.client->getShareContext("abc")), APIError::unauthorized());
    awaitTask(f.client->trackCopy(5)); // swallowed
    awaitTask(f.client->trackStitchCopy(5));

    EXPECT_TRUE(server.requests().isEmpty());
    // There was no session to end, so this local failure neither touches the store nor announces
    // an expiry.
    EXPECT_TRUE(f.store->log().isEmpty());
    EXPECT_EQ(f.expiryNotifications(), 0);
}

TEST(APIClientCore, StatusMappingWithDefaultMessages) {
    // One answer is given to both request forms, because the object and the array form read the
    // code field differently.
    struct Case {
        int status;
        QByteArray body;
        APIError objectCore;
        APIError arrayCore;
    };
    // A 409 is a conflict in both forms. With another status, only the object form looks at the
    // code, and only at the exact "CONFLICT": 422 with error "S" becomes conflict("S") there but
    // serverError("S", 422) for the array form, and lowercase "conflict" changes nothing. An error
    // that is missing, not a string or not in JSON falls back to a default text, as 404 with
    // {"error":5} gives "Request failed (404)".
    const Case cases[] = {
        {401, "", APIError::serverError("Session expired", 401),
         APIError::serverError("Session expired", 401)},
        {401, R"({"error":"Wrong password"})", APIError::serverError("Wrong password", 401),
         APIError::serverError("Wrong password", 401)},
        {409, "", APIError::conflict("Resource was modified by another client"),
         APIError::conflict("Resource was modified by another client")},
        {409, R"({"error":"Stale"})", APIError::conflict("Stale"), APIError::conflict("Stale")},
        {422, R"({"error":"S","code":"CONFLICT"})", APIError::conflict("S"), APIError::serverError("S", 422)},
        {400, R"({"code":"CONFLICT"})", APIError::conflict("Resource was modified by another client"),
         APIError::serverError("Request failed (400)", 400)},
        {400, R"({"error":"bad","code":"conflict"})", APIError::serverError("bad", 400),
         APIError::serverError("bad", 400)},
        {500, "<html>oops</html>", APIError::serverError("Request failed (500)", 500),
         APIError::serverError("Request failed (500)", 500)},
        {404, R"({"error":5})", APIError::serverError("Request failed (404)", 404),
         APIError::serverError("Request failed (404)", 404)},
        {503, "", APIError::serverError("Request failed (503)", 503),
         APIError::serverError("Request failed (503)", 503)},
        {302, "", APIError::serverError("Request failed (302)", 302),
         APIError::serverError("Request failed (302)", 302)},
    };
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body.toStdString());
        // Queued twice, since each of the two calls below uses up one answer.
        server.enqueue(c.status, c.body);
        server.enqueue(c.status, c.body);
        // Neither call requires authentication, so even the 401 rows must leave the token in
        // place, as checked after the loop.
        EXPECT_EQ(apiErrorOf(f.client->request(Method::post, "/api/x", QJsonObject{}, false)), c.objectCore);
        EXPECT_EQ(apiErrorOf(f.client->requestArray(Method::put, "/api/x", QJsonArray{}, false)),
                  c.arrayCore);
    }
    EXPECT_EQ(f.client->currentToken(), "tok");
    EXPECT_EQ(f.expiryNotifications(), 0);
    // The last call was the array form, whose empty array is sent as a real body.
    EXPECT_EQ(server.requests().last().body, "[]");
}

TEST(APIClientCore, A401ToAnAuthenticatedRequestEndsTheSessionOnce) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    server.enqueue(401, R"({"error":"Token revoked"})");
    // The service's own message is kept in the error even though the 401 also ends the session.
    EXPECT_EQ(apiErrorOf(f.client->getPrompt(1)), APIError::serverError("Token revoked", 401));
    EXPECT_EQ(f.client->currentToken(), std::nullopt);
    EXPECT_EQ(f.store->log(), QStringList{"delete"});
    EXPECT_EQ(f.expiryNotifications(), 1);
}

TEST(APIClientCore, A401WithoutRequiresAuthEndsNothing) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    server.enqueue(401, R"({"error":"Invalid credentials"})");
    // Login goes out without the token, so its 401 speaks of the password and says nothing about
    // the session already held.
    EXPECT_EQ(apiErrorOf(f.client->login("alice", "wrong")),
              APIError::serverError("Invalid credentials", 401));
    EXPECT_FALSE(server.requests().first().hasHeader("Authorization"));
    EXPECT_EQ(f.client->currentToken(), "tok");
    EXPECT_TRUE(f.store->log().isEmpty());
    EXPECT_EQ(f.expiryNotifications(), 0);
}

TEST(APIClientCore, A401ForAnOlderTokenLeavesTheNewerSessionAlone) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("old"));
    server.enqueue(401);
    // The request is on the wire with "old"; a new sign-in happens before its answer is read.
    auto pending = f.client->getPrompt(1);
    // QCoro tasks start running at once, so the pending request already carries "old" when the
    // token changes here.
    f.client->setToken(QStringLiteral("new"));
    EXPECT_EQ(apiErrorOf(std::move(pending)), APIError::serverError("Session expired", 401));

    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer old");
    EXPECT_EQ(f.client->currentToken(), "new");
    EXPECT_EQ(f.store->stored(), "new");
    // No delete follows the save: a 401 counts only against the token its request was sent with,
    // and "old" is no longer the current one.
    EXPECT_EQ(f.store->log(), QStringList{"save:new"});
    EXPECT_EQ(f.expiryNotifications(), 0);
}

TEST(APIClientCore, Concurrent401sForOneTokenPostOnce) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    server.enqueue(401);
    server.enqueue(401);
    // Both requests leave with the same token before either answer is read.
    auto first = f.client->getPrompt(1);
    auto second = f.client->getPrompt(2);
    EXPECT_TRUE(apiErrorOf(std::move(first)));
    EXPECT_TRUE(apiErrorOf(std::move(second)));
    EXPECT_EQ(f.client->currentToken(), std::nullopt);
    // The first 401 clears the token. When the second is handled, its token is no longer current,
    // so nothing is deleted or announced again.
    EXPECT_EQ(f.store->log(), QStringList{"delete"});
    EXPECT_EQ(f.expiryNotifications(), 1);
}

TEST(APIClientCore, EmptySuccessfulBodies) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    // One answer for each of the eight calls below.
    for (int i = 0; i < 8; ++i)
        server.enqueue(204);

    // Calls that return a plain JSON object read an empty body as an empty object.
    EXPECT_TRUE(awaitTask(f.client->request(Method::delete_, "/api/x", std::nullopt, true)).isEmpty());
    EXPECT_TRUE(awaitTask(f.client->togglePin(1)).isEmpty());
    EXPECT_TRUE(awaitTask(f.client->registerUser("a", "a@x", "pw")).isEmpty());
    // An answer that does not say the name is available counts as not available.
    EXPECT_FALSE(awaitTask(f.client->checkUsernameAvailability("alice")));
    awaitTask(f.client->restorePrompt(1));
    // Calls that build a typed result need its fields, so for them an empty body is a decoding
    // failure despite the 2xx status.
    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->getPrompt(1))));
    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->googleStart("n"))));
    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->login("a", "b"))));
}

TEST(APIClientCore, SuccessfulBodiesOfTheWrongShape) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    // The seven answers are used in the order of the calls below, so adding or moving a call means
    // changing this list too.
    server.enqueue(200, R"({"pinned":"yes"})");
    server.enqueue(200, "[]");
    server.enqueue(200, "[1,2]");
    server.enqueue(200, R"({"available":true,"reason":"x"})");
    server.enqueue(200, R"({"available":true})");
    server.enqueue(200, R"({"auth_url":"https://x"})");
    server.enqueue(200, R"({"token":"t"})");

    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->togglePin(1))));
    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->restoreCollection(1))));
    awaitTask(f.client->deleteCollection(1)); // unread: any 2xx body
    // The same "available":true is accepted in the next call. Here the reason "x" beside it makes
    // the answer undecodable.
    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->checkUsernameAvailability("a"))));
    EXPECT_TRUE(awaitTask(f.client->checkUsernameAvailability("a")));
    // One field is not enough: auth_url alone fails here, and so does a token alone in the login
    // below.
    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->googleStart("n"))));
    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->login("a", "b"))));
}

TEST(APIClientCore, PathsReplaceTheBaseURLsPathAndKeepTheirQuery) {
    RawHTTPServer server;
    QUrl base = server.baseUrl();
    // This path must vanish: the request goes to /api/prompts, not to /some/base/api/prompts.
    base.setPath("/some/base/");
    ClientFixture f(base, QStringLiteral("tok"));
    awaitTask(f.client->request(Method::get, "/api/prompts", std::nullopt, true));
    awaitTask(f.client->checkUsernameAvailability("bob"));
    EXPECT_EQ(server.requests().at(0).target, "/api/prompts");
    EXPECT_EQ(server.requests().at(1).target, "/api/auth/username-available?username=bob");

    RawHTTPServer other;
    auto config = f.client->config();
    config.baseURL = other.baseUrl();
    // A new base URL takes effect from the next request on, with the same client and token.
    f.client->updateConfig(config);
    EXPECT_EQ(f.client->getBaseURL(), other.baseUrl());
    awaitTask(f.client->request(Method::get, "/api/templates", std::nullopt, true));
    EXPECT_EQ(other.requests().size(), 1);
    // Still the two requests from before the switch, so nothing more went to the old server.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(APIClientCore, AnUnparsablePathIsInvalidURLAndSendsNothing) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    // "zz" is not a pair of hex digits, so %zz is no valid escape. The path is refused before a
    // request is made.
    EXPECT_EQ(apiErrorOf(f.client->request(Method::get, "/api/a b%zz", std::nullopt, true)),
              APIError::invalidURL());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(APIClientCore, TransportFailuresAreNotAPIErrorsAndKeepTheToken) {
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the listener leaves a port number where a
    // connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    ClientFixture f(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), QStringLiteral("tok"));
    const std::exception_ptr failure = failureOf(f.client->getMe());
    EXPECT_TRUE(isFailure<TransportError>(failure));
    // The two error types stay apart, so a caller can tell an unreachable service from one that
    // answered with an error.
    EXPECT_FALSE(isFailure<APIError>(failure));
    // Only an answer from the service can end a session. A lost connection says nothing about the
    // token.
    EXPECT_EQ(f.client->currentToken(), "tok");
    EXPECT_TRUE(f.store->log().isEmpty());
}

TEST(APIClientCore, RedirectsAreFollowedOnlyWithinTheSameOrigin) {
    RawHTTPServer server;
    RawHTTPServer elsewhere;
    ClientFixture f(server.baseUrl(), QStringLiteral("secret"));

    // The redirect and its target each use one queued answer, and the caller sees only the second.
    server.enqueue({302, "", {{"Location", "/api/moved"}}});
    server.enqueue(200, R"({"pinned":true})");
    EXPECT_EQ(awaitTask(f.client->togglePin(1)).value("pinned"), true);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(1).target, "/api/moved");

    // A write the service sends on with its body (307) goes there with it.
    server.enqueue({307, "", {{"Location", "/api/moved/again"}}});
    server.enqueue(200, "{}");
    awaitTask(f.client->request(Method::put, "/api/x", QJsonObject{{"a", 1}}, true));
    // Two requests from the pin and two from this write, so the redirected write is at index 3.
    ASSERT_EQ(server.requests().size(), 4);
    EXPECT_EQ(server.requests().at(3).target, "/api/moved/again");
    EXPECT_EQ(server.requests().at(3).body, R"({"a":1})");

    // The other server differs only in its port, which already makes it another origin.
    server.enqueue({302, "", {{"Location", elsewhere.baseUrl().toEncoded() + "/api/steal"}}});
    const std::exception_ptr failure = failureOf(f.client->togglePin(1));
    EXPECT_TRUE(isFailure<TransportError>(failure));
    // The redirect fails before the second server is contacted, so the bearer token never reaches
    // it, and the session stays as it was.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_EQ(f.client->currentToken(), "secret");
}

TEST(APIClientCore, MethodNamesAreExact) {
    EXPECT_EQ(APIClient::methodFromName("PATCH"), Method::patch);
    EXPECT_EQ(APIClient::methodFromName("DELETE"), Method::delete_);
    // Matching is case-sensitive, so lowercase "get" names no method.
    EXPECT_EQ(APIClient::methodFromName("get"), std::nullopt);
    EXPECT_EQ(APIClient::methodName(Method::put), "PUT");
}

namespace {

// Runs a request as a detached task (as the application's services do) and notes how it ended.
QCoro::Task<> noteEnd(APIClient& client, std::optional<QString>& ended) {
    // Every outcome is caught, since nobody awaits this task to receive an exception. The caller's
    // variable is held by reference while the task is suspended, so it has to live until the task
    // ends.
    try {
        co_await client.getPrompts({});
        ended = QStringLiteral("answered");
    } catch (const TransportError& error) {
        // The description is kept because the tests recognise a cancellation by its text.
        ended = error.description();
    } catch (...) {
        ended = QStringLiteral("another error");
    }
}

} // namespace

// A task waiting for a reply when its client goes away used to stay suspended for good (its frame
// never freed); it now ends with the cancellation, and a shut-down client sends nothing more.
TEST(APIClientCore, RequestsInFlightEndWhenTheClientGoesAway) {
    FakeService fake;
    const FakeService::Account account = fake.addSignedInUser();
    QNetworkAccessManager network; // shared, so it outlives the client as the application's does
    // Held by pointer so that the test can destroy the client at a chosen moment, while its
    // requests are still waiting.
    auto client = std::make_unique<APIClient>(testConfig(fake.baseUrl()), &network,
                                              std::make_unique<MemoryTokenStore>(account.token));
    // Both answers are held back for three seconds, so neither can arrive before the client is
    // destroyed.
    fake.delayNext(2, std::chrono::milliseconds(3000));
    std::optional<QString> first;
    std::optional<QString> second;
    noteEnd(*client, first);
    noteEnd(*client, second);
    // Waits until the service has counted both requests, so that they are truly under way and not
    // merely about to be sent.
    ASSERT_TRUE(waitUntil([&] { return fake.requestCount() == 2; }));
    EXPECT_FALSE(first || second);
    client.reset();
    // No event loop runs between the reset and this check, so both tasks must have ended inside
    // the client's destructor.
    EXPECT_EQ(first, QStringLiteral("Operation canceled"));
    EXPECT_EQ(second, QStringLiteral("Operation canceled"));

    ClientFixture closed(fake.baseUrl(), account.token);
    // Here the client object stays alive but shut down, so a later call has to end as cancelled by
    // itself.
    closed.client->shutDown();
    std::optional<QString> late;
    noteEnd(*closed.client, late);
    EXPECT_EQ(late, QStringLiteral("Operation canceled"));
    // Still the two requests from the first client: the late one never reached the service.
    EXPECT_EQ(fake.requestCount(), 2);
}

// The network thread takes a request's body from the client's thread: the client says when none is
// left to hand over, long before a slow answer, and a request that fails leaves nothing counted.
TEST(APIClientCore, ItTellsWhenTheBodiesAreHandedOver) {
    FakeService fake;
    const FakeService::Account account = fake.addSignedInUser();
    // The answer is held back for a minute, so a signal seen before then must come from the body
    // being handed over, not from the reply.
    fake.delayNext(1, std::chrono::milliseconds(60000));
    ClientFixture f(fake.baseUrl(), account.token);
    // The spy is attached before the request starts, so the signal cannot be missed.
    QSignalSpy handedOver(f.client.get(), &APIClient::bodiesHandedOver);
    const QJsonObject payload{{"title", "Sent"}, {"prompt", QString(20000, u'x')}};
    auto slow = f.client->createPrompt(payload);
    // The body counts as pending as soon as the call returns, before the event loop has had a
    // chance to run.
    EXPECT_TRUE(f.client->isHandingOverBody());
    ASSERT_TRUE(waitUntil([&] { return handedOver.count() == 1; }));
    EXPECT_FALSE(f.client->isHandingOverBody());
    // The request itself is still waiting for its answer, so the end of the handover is told apart
    // from the end of the request.
    EXPECT_FALSE(slow.isReady());
    // Ends the delayed request now, so the test need not sit out the minute.
    f.client->shutDown();

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    ClientFixture refused(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), QStringLiteral("tok"));
    EXPECT_TRUE(isFailure<TransportError>(failureOf(refused.client->createPrompt(payload))));
    // The connection was refused, so the body never reached a server. The count must still fall
    // back, or the client would report a pending body for good.
    EXPECT_FALSE(refused.client->isHandingOverBody());
}
