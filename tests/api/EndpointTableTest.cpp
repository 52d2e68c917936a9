/*
 * Checks what the client puts on the wire and how it reads the answers for shared prompts. A table
 * pairs calls with the method, target, body and headers they must produce, and one test runs its
 * rows against a FakeService that answers 418, so no row needs a valid answer. The other tests use
 * a RawHTTPServer: answers are queued first, the calls consume them in order, and the recorded
 * targets show how share tokens were encoded. A further operation is covered by adding a row.
 */
#include "tests/api/ClientFixture.h"
#include "tests/api/RawHTTPServer.h"
#include "tests/support/FakeService.h"
#include "tests/support/JsonFixture.h"
#include "tests/support/QtPrinters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace cadrel::core;
using namespace cadrel::test;

namespace {

using Call = std::function<QCoro::Task<>(APIClient&)>;

// One row of the table, filled by position, so the order of the fields matters. Several rows may
// use the same operation, with and without its optional arguments; the name tells them apart in a
// failure's trace.
struct Endpoint {
    const char* name;
    Call call;
    QByteArray method;
    QByteArray target; // path and query as sent
    // nullptr and "{}" are different expectations: deleteCollection must send no body, while
    // updateCollection without fields must still send an empty object.
    const char* body;  // exact JSON, or nullptr for a request without a body
    // False for the account calls made before sign-in and for opening or unlocking a share. True
    // rows expect the header "Bearer tok".
    bool sendsToken;
    // Empty means the header must be absent, so rows can leave this field out; "updatePrompt with
    // stamp" is the one row that sets it.
    QByteArray ifUnmodifiedSince = {};
};

// Wraps an operation whatever its result type, so one table holds them all.
template <class F> Call op(F f) {
    // Awaits the operation and drops its result, while an exception passes through to failureOf().
    // A coroutine lambda does not copy its captures into the coroutine: f stays in the closure,
    // which must therefore outlive the task. Here it does, because the static table keeps it.
    return [f](APIClient& client) -> QCoro::Task<> { co_await f(client); };
}

// Expected on the wire as ?q=a%20b&fav=1&tags=x,y&archived=1: the space is encoded, the tags are
// joined by a comma and the flags become 1. The sort value has no counterpart in the expected
// query.
PromptsParams filteredParams() {
    PromptsParams params;
    params.query = "a b";
    params.favorites = true;
    params.tags = {"x", "y"};
    params.sort = "newest";
    params.archived = true;
    return params;
}

// Serves as the argument and as the expected header of "updatePrompt with stamp", so the text must
// pass through unchanged, milliseconds included.
const QString stamp = QStringLiteral("2024-05-01T10:00:00.000Z");

// Every endpoint operation of the client with what it must put on the wire.
const QList<Endpoint>& endpoints() {
    // Built on the first call and kept until the program ends. Calls with two ids use different
    // numbers, so swapped arguments would show: getVersion(5, 9) must give prompts/5/versions/9,
    // and removeFromCollection(5, 12) must give collections/5/prompts/12. A negative id keeps its
    // sign in the path, as in /api/prompts/-7.
    static const QList<Endpoint> table = {
        // account
        {"login", op([](APIClient& c) { return c.login("alice", "pw"); }), "POST", "/api/auth/login",
         R"({"identifier":"alice","password":"pw"})", false},
        {"register", op([](APIClient& c) { return c.registerUser("alice", "a@x.org", "pw"); }), "POST",
         "/api/auth/register", R"({"username":"alice","email":"a@x.org","password":"pw"})", false},
        {"verifyEmail", op([](APIClient& c) { return c.verifyEmail("alice", "123456"); }), "POST",
         "/api/auth/verify-email", R"({"identifier":"alice","code":"123456"})", false},
        {"resendVerificationCode", op([](APIClient& c) { return c.resendVerificationCode("alice"); }), "POST",
         "/api/auth/resend-verification-code", R"({"identifier":"alice"})", false},
        {"forgotPassword", op([](APIClient& c) { return c.forgotPassword("a@x.org"); }), "POST",
         "/api/auth/forgot-password", R"({"email":"a@x.org","platform":"macos"})", false},
        {"resetPassword", op([](APIClient& c) { return c.resetPassword("reset-1", "new"); }), "POST",
         "/api/auth/reset-password", R"({"token":"reset-1","password":"new"})", false},
        {"getMe", op([](APIClient& c) { return c.getMe(); }), "GET", "/api/auth/me", nullptr, true},
        {"updateProfile", op([](APIClient& c) {
             // The given fields are the whole body: the complete object is compared, so a member
             // added by the client would fail the row.
             return c.updateProfile({{"name", "Al"}, {"email", "b@x.org"}});
         }),
         "PUT", "/api/auth/profile", R"({"name":"Al","email":"b@x.org"})", true},
        {"appleSignIn", op([](APIClient& c) { return c.appleSignIn("idt", std::nullopt); }), "POST",
         "/api/auth/apple", R"({"identityToken":"idt"})", false},
        {"appleSignIn with user", op([](APIClient& c) {
             // The object goes in unchanged under the key "user". In the row before, nullopt
             // leaves the key out instead of sending null.
             return c.appleSignIn("idt", QJsonObject{{"name", QJsonObject{{"first", "A"}}}});
         }),
         "POST", "/api/auth/apple", R"({"identityToken":"idt","user":{"name":{"first":"A"}}})", false},
        {"deleteAccount", op([](APIClient& c) { return c.deleteAccount(std::nullopt); }), "DELETE",
         "/api/auth/delete-account", nullptr, true},
        {"deleteAccount with password", op([](APIClient& c) { return c.deleteAccount("pw"); }), "DELETE",
         "/api/auth/delete-account", R"({"password":"pw"})", true},
        {"checkUsernameAvailability", op([](APIClient& c) { return c.checkUsernameAvailability("a b"); }),
         "GET", "/api/auth/username-available?username=a%20b", nullptr, false},
        {"googleStart", op([](APIClient& c) { return c.googleStart("nonce"); }), "POST",
         "/api/auth/google/start", R"({"client_nonce":"nonce","platform":"macos"})", false},
        {"appleStart", op([](APIClient& c) { return c.appleStart("nonce"); }), "POST",
         "/api/auth/apple/start", R"({"client_nonce":"nonce","platform":"macos"})", false},
        {"exchangeCode", op([](APIClient& c) { return c.exchangeCode("code", "st", "nonce"); }), "POST",
         "/api/auth/exchange", R"({"code":"code","state":"st","client_nonce":"nonce"})", false},
        // prompts
        {"getPrompts", op([](APIClient& c) { return c.getPrompts({}); }), "GET", "/api/prompts", nullptr,
         true},
        {"getPrompts filtered", op([](APIClient& c) { return c.getPrompts(filteredParams()); }), "GET",
         "/api/prompts?q=a%20b&fav=1&tags=x,y&archived=1", nullptr, true},
        {"getPrompt", op([](APIClient& c) { return c.getPrompt(-7); }), "GET", "/api/prompts/-7", nullptr,
         true},
        {"getPromptCounts", op([](APIClient& c) { return c.getPromptCounts(); }), "GET",
         "/api/prompts/counts", nullptr, true},
        {"createPrompt", op([](APIClient& c) {
             return c.createPrompt({{"title", "T"}, {"prompt", "P"}});
         }),
         "POST", "/api/prompts", R"({"title":"T","prompt":"P"})", true},
        {"createPromptIgnoringAnswer", op([](APIClient& c) {
             // Sends the same request as createPrompt, and the 418 must still surface as an
             // APIError: ignoring the answer does not mean ignoring a failure.
             return c.createPromptIgnoringAnswer({{"title", "T"}, {"prompt", "P"}});
         }),
         "POST", "/api/prompts", R"({"title":"T","prompt":"P"})", true},
        {"updatePrompt", op([](APIClient& c) {
             // Without a stamp the update carries no condition: the row leaves ifUnmodifiedSince
             // empty, so the header must be missing altogether.
             return c.updatePrompt(5, {{"title", "T"}}, std::nullopt);
         }),
         "PUT", "/api/prompts/5", R"({"title":"T"})", true},
        {"updatePrompt with stamp", op([](APIClient& c) {
             // The stamp travels in the If-Unmodified-Since header and not in the body, which
             // stays the same as in the row above.
             return c.updatePrompt(5, {{"title", "T"}}, stamp);
         }),
         "PUT", "/api/prompts/5", R"({"title":"T"})", true, stamp.toUtf8()},
        {"deletePrompt", op([](APIClient& c) { return c.deletePrompt(5); }), "DELETE", "/api/prompts/5",
         nullptr, true},
        {"getDeletedPrompts", op([](APIClient& c) { return c.getDeletedPrompts(); }), "GET",
         "/api/prompts/deleted", nullptr, true},
        {"restorePrompt", op([](APIClient& c) { return c.restorePrompt(5); }), "POST",
         "/api/prompts/5/restore", nullptr, true},
        {"permanentlyDeletePrompt", op([](APIClient& c) { return c.permanentlyDeletePrompt(5); }), "DELETE",
         "/api/prompts/5/permanent", nullptr, true},
        {"togglePin", op([](APIClient& c) { return c.togglePin(5); }), "POST", "/api/prompts/5/pin", nullptr,
         true},
        {"toggleArchive", op([](APIClient& c) { return c.toggleArchive(5); }), "POST",
         "/api/prompts/5/archive", nullptr, true},
        {"trackCopy", op([](APIClient& c) { return c.trackCopy(5); }), "POST", "/api/prompts/5/copy", nullptr,
         true},
        // versions and share links
        {"getVersions", op([](APIClient& c) { return c.getVersions(5); }), "GET", "/api/prompts/5/versions",
         nullptr, true},
        {"getVersion", op([](APIClient& c) { return c.getVersion(5, 9); }), "GET",
         "/api/prompts/5/versions/9", nullptr, true},
        {"restoreVersion", op([](APIClient& c) { return c.restoreVersion(5, 9, std::nullopt); }), "POST",
         "/api/prompts/5/versions/9/restore", nullptr, true},
        {"restoreVersion no fields", op([](APIClient& c) { return c.restoreVersion(5, 9, QStringList{}); }),
         "POST", "/api/prompts/5/versions/9/restore", R"({"fields":[]})", true},
        {"restoreVersion fields",
         op([](APIClient& c) { return c.restoreVersion(5, 9, QStringList{"title"}); }), "POST",
         "/api/prompts/5/versions/9/restore", R"({"fields":["title"]})", true},
        {"sharePrompt", op([](APIClient& c) { return c.sharePrompt(5, std::nullopt, false, std::nullopt); }),
         "POST", "/api/prompts/5/share", nullptr, true},
        {"sharePrompt clear+expiry", op([](APIClient& c) { return c.sharePrompt(5, std::nullopt, true, 7); }),
         "POST", "/api/prompts/5/share", R"({"clearPassword":true,"expiresInDays":7})", true},
        {"sharePrompt password+clear",
         op([](APIClient& c) { return c.sharePrompt(5, "pw", true, std::nullopt); }), "POST",
         "/api/prompts/5/share", R"({"password":"pw","clearPassword":true})", true},
        {"unsharePrompt", op([](APIClient& c) { return c.unsharePrompt(5); }), "DELETE",
         "/api/prompts/5/share", nullptr, true},
        {"shareCollection", op([](APIClient& c) { return c.shareCollection(3, "pw", false, 30); }), "POST",
         "/api/collections/3/share", R"({"password":"pw","expiresInDays":30})", true},
        {"unshareCollection", op([](APIClient& c) { return c.unshareCollection(3); }), "DELETE",
         "/api/collections/3/share", nullptr, true},
        {"getSharedPrompt", op([](APIClient& c) { return c.getSharedPrompt("tk"); }), "GET", "/api/share/tk",
         nullptr, false},
        {"unlockSharedPrompt", op([](APIClient& c) { return c.unlockSharedPrompt("tk", "pw"); }), "POST",
         "/api/share/tk", R"({"password":"pw"})", false},
        {"getSharedCollection", op([](APIClient& c) { return c.getSharedCollection("tk"); }), "GET",
         "/api/share/collection/tk", nullptr, false},
        {"unlockSharedCollection", op([](APIClient& c) { return c.unlockSharedCollection("tk", "pw"); }),
         "POST", "/api/share/collection/tk", R"({"password":"pw"})", false},
        {"getShareContext", op([](APIClient& c) { return c.getShareContext("tk"); }), "GET",
         "/api/share/tk/context", nullptr, true},
        {"saveSharedPrompt", op([](APIClient& c) { return c.saveSharedPrompt("tk", std::nullopt); }), "POST",
         "/api/share/tk/save", nullptr, true},
        {"saveSharedPrompt into", op([](APIClient& c) { return c.saveSharedPrompt("tk", 4); }), "POST",
         "/api/share/tk/save", R"({"collectionId":4})", true},
        {"getCollectionShareContext", op([](APIClient& c) { return c.getCollectionShareContext("tk"); }),
         "GET", "/api/share/collection/tk/context", nullptr, true},
        {"saveSharedCollection", op([](APIClient& c) { return c.saveSharedCollection("tk"); }), "POST",
         "/api/share/collection/tk/save", nullptr, true},
        // collections
        {"getCollections", op([](APIClient& c) { return c.getCollections(); }), "GET", "/api/collections",
         nullptr, true},
        {"createCollection",
         op([](APIClient& c) { return c.createCollection("N", std::nullopt, std::nullopt); }), "POST",
         "/api/collections", R"({"name":"N"})", true},
        {"createCollection nested", op([](APIClient& c) { return c.createCollection("N", 2, "box"); }),
         "POST", "/api/collections", R"({"name":"N","parentId":2,"icon":"box"})", true},
        {"updateCollection", op([](APIClient& c) { return c.updateCollection(3, {}); }), "PATCH",
         "/api/collections/3", "{}", true},
        {"deleteCollection", op([](APIClient& c) { return c.deleteCollection(3); }), "DELETE",
         "/api/collections/3", nullptr, true},
        {"getDeletedCollections", op([](APIClient& c) { return c.getDeletedCollections(); }), "GET",
         "/api/collections/deleted", nullptr, true},
        {"restoreCollection", op([](APIClient& c) { return c.restoreCollection(3); }), "POST",
         "/api/collections/3/restore", nullptr, true},
        {"permanentlyDeleteCollection", op([](APIClient& c) { return c.permanentlyDeleteCollection(3); }),
         "DELETE", "/api/collections/3/permanent", nullptr, true},
        {"reorderCollections", op([](APIClient& c) { return c.reorderCollections({}); }), "PUT",
         "/api/collections/reorder", "[]", true},
        {"reorderCollections entries", op([](APIClient& c) {
             // The body is a bare array, not an object around one. The empty list in the row above
             // must still send [], which is not the same as sending no body.
             return c.reorderCollections({QJsonObject{{"id", 1}, {"sortOrder", 0}}});
         }),
         "PUT", "/api/collections/reorder", R"([{"id":1,"sortOrder":0}])", true},
        {"getCollectionPrompts", op([](APIClient& c) { return c.getCollectionPrompts(3); }), "GET",
         "/api/collections/3/prompts", nullptr, true},
        {"addToCollection", op([](APIClient& c) { return c.addToCollection(3, 12); }), "POST",
         "/api/collections/3/prompts", R"({"promptId":12})", true},
        {"removeFromCollection", op([](APIClient& c) { return c.removeFromCollection(5, 12); }), "DELETE",
         "/api/collections/5/prompts/12", nullptr, true},
        // stitches and templates
        {"getStitches", op([](APIClient& c) { return c.getStitches(); }), "GET", "/api/stitches", nullptr,
         true},
        {"getStitch", op([](APIClient& c) { return c.getStitch(8); }), "GET", "/api/stitches/8", nullptr,
         true},
        {"createStitch", op([](APIClient& c) {
             // The ids keep the caller's order: 3, 1, 2 must not come out sorted, as arrays are
             // compared element by element. A title of nullopt leaves its key out.
             return c.createStitch(std::nullopt, {3, 1, 2});
         }),
         "POST", "/api/stitches", R"({"promptIds":[3,1,2]})", true},
        {"createStitch titled", op([](APIClient& c) { return c.createStitch("T", {1}); }), "POST",
         "/api/stitches", R"({"promptIds":[1],"title":"T"})", true},
        {"updateStitch", op([](APIClient& c) { return c.updateStitch(8, std::nullopt, std::nullopt); }),
         "PUT", "/api/stitches/8", "{}", true},
        {"updateStitch both", op([](APIClient& c) { return c.updateStitch(8, "T", "\n---\n"); }), "PUT",
         "/api/stitches/8", R"({"title":"T","separator":"\n---\n"})", true},
        {"setStitchPrompts", op([](APIClient& c) {
             // Order counts here too: 2 has to be sent before 1.
             return c.setStitchPrompts(8, {2, 1});
         }),
         "PUT", "/api/stitches/8/prompts", R"({"promptIds":[2,1]})", true},
        {"deleteStitch", op([](APIClient& c) { return c.deleteStitch(8); }), "DELETE", "/api/stitches/8",
         nullptr, true},
        {"restoreStitch", op([](APIClient& c) { return c.restoreStitch(8); }), "POST",
         "/api/stitches/8/restore", nullptr, true},
        {"trackStitchCopy", op([](APIClient& c) { return c.trackStitchCopy(8); }), "POST",
         "/api/stitches/8/copy", nullptr, true},
        {"getTemplates", op([](APIClient& c) { return c.getTemplates(); }), "GET", "/api/templates", nullptr,
         true},
        // change feed
        {"getSyncChanges",
         op([](APIClient& c) { return c.getSyncChanges(std::nullopt, std::nullopt, std::nullopt); }), "GET",
         "/api/sync/changes", nullptr, true},
        {"getSyncChanges limit",
         op([](APIClient& c) { return c.getSyncChanges(std::nullopt, std::nullopt, 200); }), "GET",
         "/api/sync/changes?limit=200", nullptr, true},
        {"getSyncChanges since",
         op([](APIClient& c) { return c.getSyncChanges("2024-05-01T10:00:00+02:00", std::nullopt, 200); }),
         "GET", "/api/sync/changes?since=2024-05-01T10:00:00%2B02:00&limit=200", nullptr, true},
        {"getSyncChanges cursor",
         op([](APIClient& c) { return c.getSyncChanges("", "a b&c=d#e", std::nullopt); }), "GET",
         "/api/sync/changes?since=&cursor=a%20b%26c%3Dd%23e", nullptr, true},
    };
    return table;
}

// Parses the bytes, so key order and spacing do not matter in the comparison, while an extra,
// absent or differently typed member still fails it.
QJsonValue sentJson(const QByteArray& body) {
    return json(body);
}

} // namespace

// Every operation is answered 418 by the fake service, so each one's request is seen exactly as
// sent, whatever it would decode; a token is held throughout, so "no token" rows prove it is left out.
TEST(EndpointTable, EveryOperationsMethodPathQueryHeadersAndExactBody) {
    FakeService fake;
    ClientFixture f(fake.baseUrl(), QStringLiteral("tok"));
    for (const Endpoint& endpoint : endpoints()) {
        SCOPED_TRACE(endpoint.name);
        // Queued before the call starts and once per row, since it covers a single request;
        // without it the operation would get the fake's regular answer.
        fake.answerNext(1, 418, R"({"error":"teapot"})");
        const int before = fake.requestCount();
        const std::exception_ptr failure = failureOf(endpoint.call(*f.client));
        // The targets of trackCopy and trackStitchCopy end in /copy. Their errors are kept from
        // the caller, so those tasks must succeed in spite of the 418. A new row whose path ends
        // that way falls under the same expectation.
        const bool swallowsErrors = endpoint.target.endsWith("/copy");
        EXPECT_EQ(isFailure<APIError>(failure), !swallowsErrors);
        // For the /copy rows the line above would also accept an exception that is not an
        // APIError; this one requires that they end without an exception.
        EXPECT_EQ(bool(failure), !swallowsErrors);

        // One request per operation, with no repeat after the failure. This has to be an ASSERT,
        // because the next line uses the old count as an index into the request list.
        ASSERT_EQ(fake.requestCount(), before + 1);
        const FakeRequest sent = fake.requests().at(before);
        EXPECT_EQ(sent.method, endpoint.method);
        EXPECT_EQ(sent.target().toUtf8(), endpoint.target);
        EXPECT_EQ(sent.header("Authorization"),
                  endpoint.sendsToken ? QByteArray("Bearer tok") : QByteArray());
        // An empty value from header() does not tell an absent header from an empty one, so
        // presence is checked separately.
        EXPECT_EQ(sent.hasHeader("If-Unmodified-Since"), !endpoint.ifUnmodifiedSince.isEmpty());
        EXPECT_EQ(sent.header("If-Unmodified-Since"), endpoint.ifUnmodifiedSince);
        if (endpoint.body)
            EXPECT_EQ(sentJson(sent.body), json(endpoint.body)) << sent.body.toStdString();
        else
            EXPECT_TRUE(sent.body.isEmpty()) << sent.body.toStdString();
        fake.clearRequests();
    }
}

TEST(EndpointTable, ShareTokensTravelAsOneEncodedPathSegment) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    // Put into the path as it stands, this would give /api/share/../prompts/5/restore/context,
    // which URL rules shorten to /api/prompts/5/restore/context, a path outside the shares. With
    // the slashes sent as %2F, the dots are part of one longer segment and are not resolved.
    const QString crafted = QStringLiteral("../prompts/5/restore");
    // The three answers must stand in the order of the three calls below: a share context, a saved
    // collection and a protected share.
    server.enqueue(200, R"({"isOwner":true,"alreadySaved":false})");
    server.enqueue(200, "{}");
    server.enqueue(200, R"({"passwordRequired":true,"title":"T"})");
    EXPECT_TRUE(awaitTask(f.client->getShareContext(crafted)).isOwner);
    // Left as they are, the ? would start the query and the # a fragment, which HTTP does not
    // send. They must arrive as %3F and %23, and the space as %20.
    awaitTask(f.client->saveSharedCollection("a b?c#d"));
    const auto shared = awaitTask(f.client->getSharedPrompt("x/y"));
    ASSERT_TRUE(std::holds_alternative<SharedPromptMetadata>(shared));

    // The targets are compared as raw text, so a token encoded twice fails as well: %252F is not
    // %2F.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests().at(0).target, "/api/share/..%2Fprompts%2F5%2Frestore/context");
    EXPECT_EQ(server.requests().at(1).target, "/api/share/collection/a%20b%3Fc%23d/save");
    EXPECT_EQ(server.requests().at(2).target, "/api/share/x%2Fy");
}

TEST(EndpointTable, DotAndEmptyShareTokensAreInvalidURLsAndSendNothing) {
    RawHTTPServer server;
    ClientFixture f(server.baseUrl(), QStringLiteral("tok"));
    // Percent-encoding cannot help these three. A segment of one or two dots is a path step even
    // when written as %2E, and an empty token leaves no segment to name the share, so the client
    // must refuse them before sending.
    for (const QString& token : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        SCOPED_TRACE(token.toStdString());
        // A success or an error of another type gives nullopt, which never equals an APIError, so
        // one comparison covers those cases too. The three calls stand for opening, unlocking and
        // saving a share.
        EXPECT_EQ(apiErrorOf(f.client->getSharedPrompt(token)), APIError::invalidURL());
        EXPECT_EQ(apiErrorOf(f.client->unlockSharedCollection(token, "pw")), APIError::invalidURL());
        EXPECT_EQ(apiErrorOf(f.client->saveSharedPrompt(token, 1)), APIError::invalidURL());
    }
    // The errors alone would not show that the requests were held back; the server's empty list
    // does.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(EndpointTable, SharedPromptIsProtectedMetadataOrThePromptItself) {
    RawHTTPServer server;
    // No token is held here, so the check at the end expects none to be sent. Leaving out a token
    // that is held is covered by the table.
    ClientFixture f(server.baseUrl());
    // passwordRequired decides the type: true gives the metadata even though this answer also has
    // an id, and false, as in the second answer, gives the prompt itself with its id of 7.
    server.enqueue(200, R"({"passwordRequired":true,"title":"Secret","tags":["a"],"id":1})");
    server.enqueue(
        200,
        R"({"id":7,"title":"Open","prompt":"Body","createdAt":"2024-01-01T00:00:00Z","updatedAt":"2024-01-01T00:00:00Z","passwordRequired":false})");
    // The flag is present but is a string. That must end in a DecodingError and not be taken for
    // true or false.
    server.enqueue(200, R"({"passwordRequired":"yes"})");

    const auto protectedShare = awaitTask(f.client->getSharedPrompt("a"));
    // std::get throws on the wrong alternative, so the type is asserted before the title is read.
    ASSERT_TRUE(std::holds_alternative<SharedPromptMetadata>(protectedShare));
    EXPECT_EQ(std::get<SharedPromptMetadata>(protectedShare).title, "Secret");

    const auto open = awaitTask(f.client->getSharedPrompt("b"));
    ASSERT_TRUE(std::holds_alternative<Prompt>(open));
    EXPECT_EQ(std::get<Prompt>(open).id, 7);

    EXPECT_TRUE(isFailure<DecodingError>(failureOf(f.client->getSharedPrompt("c"))));
    for (const auto& sent : server.requests())
        EXPECT_FALSE(sent.hasHeader("Authorization"));
}
