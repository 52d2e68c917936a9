// The AI endpoints' request against the fake service on 127.0.0.1, and the strict decoding of
// their answer records.
#include "core/ai/AIServiceRequest.h"
#include "core/ai/EnrichResponse.h"
#include "core/ai/SuggestImprovementsResult.h"
#include "core/ai/TagSuggestResponse.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using core::AIServiceRequest;
using core::APIError;

// Input that does not parse, or whose root is no object, gives an empty object here. A typo in a
// literal therefore shows up as absent keys, not as a parse error.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// A signed-in client against the fake service, and the request over it.
struct AIFixture : ::testing::Test {
    // The order of these members matters: each initializer uses the ones above it, and destruction
    // runs backwards, so the request goes before the client and the fake service last.
    FakeService fake;
    FakeService::Account account = fake.addSignedInUser();
    ClientFixture client{fake.baseUrl(), account.token};
    AIServiceRequest ai{*client.client, client.network};

    // The default prompt text must not be blank, as the fake service answers a blank one with 400.
    template <class R> R post(const QString& path, const QJsonObject& body = {{"promptText", "Summarise"}}) {
        return awaitTask(ai.post<R>(path, body));
    }
    // Catches APIError alone; an exception of an unrelated type reaches gtest and fails the test
    // there.
    APIError postFailure(const QString& path = "api/ai/enrich-prompt") {
        try {
            post<core::EnrichResponse>(path);
        } catch (const APIError& error) {
            return error;
        }
        // ADD_FAILURE records the failure but does not leave the function, and ASSERT macros
        // cannot be used where a value is returned, so some error still has to follow.
        ADD_FAILURE() << "no APIError";
        return APIError::invalidURL();
    }
};

TEST(AIResponseRecords, MissingAndNullKeysAreAbsentAndWrongTypesFail) {
    // Comparing with a default record also proves that decoding succeeded: an empty optional never
    // equals a record.
    EXPECT_EQ(core::EnrichResponse::fromJson({}), core::EnrichResponse{});
    EXPECT_EQ(core::TagSuggestResponse::fromJson({}), core::TagSuggestResponse{});
    EXPECT_EQ(core::EnrichResponse::fromJson(object(R"({"improvedTitle":null,"tags":null,"extra":5})")),
              core::EnrichResponse{});

    const auto full = core::EnrichResponse::fromJson(
        object(R"({"improvedTitle":"T","improvedDescription":"","tags":["a","b"],"improvedPromptText":"P",)"
               R"("noChangesNeeded":false,"suggestedOutputType":"hologram"})"));
    // Must stop the test here when decoding fails, since the next lines dereference the optional.
    ASSERT_TRUE(full);
    EXPECT_EQ(full->tags, (QStringList{"a", "b"}));
    EXPECT_EQ(full->improvedDescription, QString());
    EXPECT_EQ(full->suggestedOutputType, "hologram");
    EXPECT_EQ(full->noChangesNeeded, false);

    // Each object has a single bad key, so the refusal can only come from that one. Nothing is
    // converted ("true" is no boolean), and one bad element fails the whole record: ["a",1] must
    // not shrink to ["a"].
    for (const char* wrong : {R"({"noChangesNeeded":"true"})", R"({"improvedTitle":3})", R"({"tags":"a"})",
                              R"({"tags":["a",1]})", R"({"suggestedOutputType":{}})"})
        EXPECT_FALSE(core::EnrichResponse::fromJson(object(wrong))) << wrong;
    // Null counts as absent only as the value of a key; as an element of a list it is a wrong
    // type.
    for (const char* wrong : {R"({"cached":1})", R"({"noAdditionalTagsNeeded":"no"})", R"({"tags":[null]})"})
        EXPECT_FALSE(core::TagSuggestResponse::fromJson(object(wrong))) << wrong;
}

TEST(AIResponseRecords, SuggestionsEveryKeyOptionalAndStrict) {
    using core::SuggestImprovementsResult;
    EXPECT_EQ(SuggestImprovementsResult::fromJson({}), SuggestImprovementsResult{});
    EXPECT_EQ(SuggestImprovementsResult::fromJson(object(R"({"issues":null,"remaining":null,"other":1})")),
              SuggestImprovementsResult{});
    const auto full = SuggestImprovementsResult::fromJson(
        object(R"({"issues":["vague","vague"],"suggestions":[],"improved":"Better","noChangesNeeded":false,)"
               R"("remaining":9,"cached":true})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->issues, (QStringList{"vague", "vague"}));
    EXPECT_EQ(full->suggestions, QStringList());
    EXPECT_EQ(full->improved, "Better");
    EXPECT_EQ(full->noChangesNeeded, false);
    EXPECT_EQ(full->remaining, 9);
    EXPECT_EQ(full->cached, true);
    // Both sides are optionals, and two empty ones would be equal too; the ASSERT_TRUE above rules
    // that out.
    EXPECT_EQ(SuggestImprovementsResult::fromJson(full->toJson()), full);
    EXPECT_EQ(SuggestImprovementsResult{}.toJson(), QJsonObject());

    // A count must be a whole number that fits: 2.5 may not be rounded to 2, and 1e300 is whole
    // but beyond every integer type.
    for (const char* wrong : {R"({"issues":"x"})", R"({"suggestions":[1]})", R"({"improved":false})",
                              R"({"noChangesNeeded":"true"})", R"({"remaining":"3"})", R"({"remaining":2.5})",
                              R"({"remaining":1e300})", R"({"cached":0})"})
        EXPECT_FALSE(SuggestImprovementsResult::fromJson(object(wrong))) << wrong;
}

TEST(AIResponseRecords, EncodingLeavesAbsentFieldsOut) {
    core::EnrichResponse enrich;
    enrich.improvedTitle = "T";
    enrich.noChangesNeeded = true;
    // Compares whole objects, so a key written as null for an absent field would fail here.
    EXPECT_EQ(enrich.toJson(), object(R"({"improvedTitle":"T","noChangesNeeded":true})"));
    EXPECT_EQ(core::EnrichResponse::fromJson(enrich.toJson()), enrich);
    EXPECT_EQ(core::TagSuggestResponse{}.toJson(), QJsonObject());
}

TEST(AIServiceRequestURL, ExactlyOneSlashJoinsBaseAndPath) {
    const struct {
        const char* base;
        const char* expected;
    } cases[] = {
        {"http://127.0.0.1:9", "http://127.0.0.1:9/api/ai/variants"},
        {"http://127.0.0.1:9/", "http://127.0.0.1:9/api/ai/variants"},
        {"https://example.test/base", "https://example.test/base/api/ai/variants"},
        {"https://example.test/base/", "https://example.test/base/api/ai/variants"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIServiceRequest::endpointURL(QUrl(c.base), "api/ai/variants").toString(), c.expected)
            << c.base;
}

TEST_F(AIFixture, SendsOnlyTheTokenAndContentTypeAndDecodesTheAnswer) {
    const auto enrich = post<core::EnrichResponse>("api/ai/enrich-prompt",
                                                   {{"promptText", "Summarise"}, {"outputType", "text"}});
    EXPECT_EQ(enrich.improvedTitle, "Clear summary");
    EXPECT_EQ(enrich.tags, (QStringList{"writing", "summary"}));

    // Has to come before the two posts at the end, which raise the count, and has to be an ASSERT
    // because first() needs a list that is not empty.
    ASSERT_EQ(fake.requestCount(), 1);
    const FakeRequest sent = fake.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/ai/enrich-prompt");
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + account.token.toUtf8());
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_TRUE(sent.header("X-App-Version").isEmpty());
    EXPECT_TRUE(sent.header("X-App-Platform").isEmpty());
    EXPECT_FALSE(sent.header("User-Agent").startsWith("CadrelMac"));
    EXPECT_EQ(sent.json().toObject(), (QJsonObject{{"promptText", "Summarise"}, {"outputType", "text"}}));

    EXPECT_EQ(post<core::TagSuggestResponse>("api/prompts/suggest-tags").noAdditionalTagsNeeded, false);
    EXPECT_EQ(post<core::SuggestImprovementsResult>("api/prompts/suggest").remaining, 19);
}

TEST_F(AIFixture, WithoutATokenNothingIsSent) {
    // The request object was built while the client still had a token, so this also shows that the
    // token is looked up for each post and not copied at construction.
    client.client->setToken(std::nullopt);
    const APIError error = postFailure();
    EXPECT_EQ(error.kind(), APIError::Kind::unauthorized);
    EXPECT_EQ(error.errorDescription(), "Session expired");
    EXPECT_EQ(fake.requestCount(), 0);
}

// The message falls back to "Request failed" only when the body has no string under "error". An
// empty string is still the service's text and stays empty, as the 400 case shows. The 304 case
// proves that a status below 400 can be a failure too.
TEST_F(AIFixture, FailedAnswersCarryTheServiceTextOrRequestFailed) {
    const struct {
        int status;
        const char* body;
        const char* message;
    } cases[] = {
        {429, R"({"error":"Slow down"})", "Slow down"},
        {400, R"({"error":""})", ""},
        {500, "<html>Oops</html>", "Request failed"},
        {500, R"(["error"])", "Request failed"},
        {500, R"({"error":7})", "Request failed"},
        {500, R"({"error":null})", "Request failed"},
        {500, R"("error")", "Request failed"},
        {503, "", "Request failed"},
        {304, "", "Request failed"},
    };
    for (const auto& c : cases) {
        // Sets up one answer for the one request that follows, so no case leaves an answer over
        // for the next.
        fake.answerNext(1, c.status, c.body);
        const APIError error = postFailure();
        EXPECT_EQ(error.kind(), APIError::Kind::serverError) << c.status << c.body;
        EXPECT_EQ(error.statusCode(), c.status) << c.body;
        EXPECT_EQ(error.errorDescription(), c.message) << c.status << c.body;
    }
}

// A 401 from the service is reported with its own text, unlike the "Session expired" given when
// there is no token. It must not sign the user out: the token stays in the client and in the
// store, and no expiry is announced.
TEST_F(AIFixture, UnauthorizedAnswerKeepsTheSession) {
    fake.answerNext(1, 401, R"({"error":"Invalid or expired token"})");
    const APIError error = postFailure();
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(error.errorDescription(), "Invalid or expired token");
    EXPECT_EQ(client.client->currentToken(), account.token);
    EXPECT_EQ(client.store->stored(), account.token);
    EXPECT_EQ(client.expiryNotifications(), 0);
}

// The status is a success in each case, so the error has to be DecodingError and not APIError.
// "[]" matters because QJsonDocument::object() turns an array into an empty object, which would
// pass as a record with every key absent unless the root is checked first.
TEST_F(AIFixture, SuccessfulAnswersThatDoNotDecodeFail) {
    for (const auto& [status, body] : std::initializer_list<std::pair<int, const char*>>{
             {204, ""}, {200, R"({"noChangesNeeded":"true"})"}, {200, "[]"}, {200, "not json"}}) {
        fake.answerNext(1, status, body);
        EXPECT_THROW(post<core::EnrichResponse>("api/ai/enrich-prompt"), core::DecodingError) << body;
    }
    // The counterpart to "[]": an empty object is a valid answer in which every key is absent.
    fake.answerNext(1, 200, "{}");
    EXPECT_EQ(post<core::TagSuggestResponse>("api/prompts/suggest-tags"), core::TagSuggestResponse{});
}

TEST_F(AIFixture, RedirectToAnotherOriginIsNeverFollowed) {
    FakeService elsewhere;
    const QByteArray target = elsewhere.baseUrl().toString().toUtf8() + "/api/ai/enrich-prompt";
    fake.answerNext(1, 307, R"({"error":"moved"})", {{"Location", target}});
    const APIError error = postFailure();
    EXPECT_EQ(error.statusCode(), 307);
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(AIFixture, TransportFailureIsPassedOnUnwrapped) {
    fake.dropNext(1);
    // Without an answer there is no status to report; postFailure would not do here, as it expects
    // an APIError.
    EXPECT_THROW(post<core::EnrichResponse>("api/ai/enrich-prompt"), core::TransportError);
}

// Checks the fake service itself, on whose refusal of blank text the other tests' default body
// depends. The text is two blanks, so whitespace alone has to count as empty. The lambda repeats
// postFailure because that helper takes no body.
TEST_F(AIFixture, FakeServiceRefusesAnEmptyPromptText) {
    const auto refused = [&] {
        try {
            post<core::EnrichResponse>("api/ai/evaluate", {{"promptText", "  "}});
        } catch (const APIError& error) {
            return error;
        }
        return APIError::invalidURL();
    }();
    EXPECT_EQ(refused.statusCode(), 400);
}

} // namespace
} // namespace cadrel::test
