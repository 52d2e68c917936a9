#include "app/auth/WebSignInService.h"
#include "app/auth/WebSignInCancelled.h"
#include "core/api/FailureMessage.h"
#include "tests/auth/AuthFixture.h"
#include "tests/auth/FakeBrowser.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrlQuery>

using cadrel::app::WebSignInCancelled;
using cadrel::app::WebSignInProvider;
using cadrel::app::WebSignInService;
using cadrel::core::APIError;
using cadrel::core::AuthResponse;
using cadrel::test::AuthFixture;
using cadrel::test::failureOf;
using cadrel::test::FakeBrowser;
using cadrel::test::isFailure;

namespace {

// A null pointer means the attempt succeeded. The placeholder keeps null away from failureMessage
// and makes an unexpected success show up as a readable mismatch.
QString messageOf(const std::exception_ptr& failure) {
    return failure ? cadrel::core::failureMessage(failure) : QStringLiteral("(succeeded)");
}

// An attempt left running while the test plays the browser.
struct Running {
    // Set when signIn returns; when it throws, failure is set instead, so a finished run has one
    // of the two.
    std::optional<AuthResponse> result;
    std::exception_ptr failure;
    bool done = false;
};

// Both arguments are held by reference across the suspension, so the attempt and the Running must
// outlive the coroutine. A QCoro task starts at once: by the time this returns, signIn has already
// run up to its first suspension.
QCoro::Task<> run(WebSignInService& attempt, Running& running) {
    try {
        running.result = co_await attempt.signIn();
    } catch (...) {
        // Catches everything, cancellation included, so that done is set on each path and the test
        // can ask for the failure's type afterwards.
        running.failure = std::current_exception();
    }
    // Set last, so a test that sees done can read result or failure straight away.
    running.done = true;
}

class WebSignInServiceTest : public ::testing::Test {
protected:
    // Attempts made here share one client, inbox and browser, which is what lets a later attempt
    // displace an earlier one. The one-minute default is far longer than a fake round trip, so a
    // test about timeouts has to pass its own short value.
    WebSignInService service(WebSignInProvider provider = WebSignInProvider::google,
                             std::chrono::milliseconds timeout = std::chrono::minutes(1)) {
        return WebSignInService(f.client.client.get(), provider, {&f.inbox, browser.opener(), timeout});
    }

    // The nonce this attempt sent with its start request.
    QString sentNonce(const QByteArray& path = "/api/auth/google/start") const {
        // Takes the newest start request on this path, or gives an empty string if there was none.
        // An Apple attempt needs its own path passed in.
        const auto starts = f.requestsTo(path);
        return starts.isEmpty() ? QString() : starts.last().json()["client_nonce"].toString();
    }

    // Must stay ahead of browser, whose initializer uses the fixture's inbox.
    AuthFixture f;
    FakeBrowser browser{f.inbox};
};

} // namespace

TEST_F(WebSignInServiceTest, SignsInThroughTheBrowserAndTheApplicationLink) {
    auto attempt = service();
    const AuthResponse result = cadrel::test::awaitTask(attempt.signIn());
    // Stops the test here on a wrong count, because the next line indexes the list.
    ASSERT_EQ(browser.opened().size(), 1);
    EXPECT_EQ(browser.opened()[0].path(), "/fake-auth/google");
    EXPECT_TRUE(f.service.userForToken(result.token));
    EXPECT_EQ(result.user.username, "google_user");

    const auto exchanges = f.requestsTo("/api/auth/exchange");
    ASSERT_EQ(exchanges.size(), 1);
    const QJsonObject body = exchanges[0].json().toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // whole list also rejects any additional field.
    EXPECT_EQ(body.keys(), (QStringList{"client_nonce", "code", "state"}));
    EXPECT_EQ(body["client_nonce"].toString(), sentNonce());
    // The state must be the one in the address that was opened, which ties the exchange to this
    // browser visit.
    EXPECT_EQ(body["state"].toString(), QUrlQuery(browser.opened()[0]).queryItemValue("state"));
    EXPECT_FALSE(exchanges[0].hasHeader("Authorization"));
    // The attempt stores nothing itself: the caller completes the session.
    EXPECT_FALSE(f.client.client->currentToken());
    EXPECT_FALSE(f.inbox.isWaiting());
}

TEST_F(WebSignInServiceTest, StartRequestCarriesAFreshNonceAndThePlatform) {
    for (const auto provider : {WebSignInProvider::google, WebSignInProvider::apple}) {
        for (int i = 0; i < 2; ++i) {
            auto attempt = service(provider);
            // Each attempt finishes before the next begins; overlapping ones would cancel each
            // other through the shared inbox.
            cadrel::test::awaitTask(attempt.signIn());
        }
    }
    // Anchored at both ends: 64 lowercase hex digits, the text form of 32 bytes.
    const QRegularExpression lowercaseHex64("^[0-9a-f]{64}$");
    QStringList nonces;
    for (const QByteArray& path :
         {QByteArray("/api/auth/google/start"), QByteArray("/api/auth/apple/start")}) {
        const auto starts = f.requestsTo(path);
        ASSERT_EQ(starts.size(), 2) << path.toStdString();
        for (const auto& start : starts) {
            const QJsonObject body = start.json().toObject();
            EXPECT_EQ(body.keys(), (QStringList{"client_nonce", "platform"}));
            EXPECT_EQ(body["platform"].toString(), "macos");
            EXPECT_TRUE(lowercaseHex64.match(body["client_nonce"].toString()).hasMatch());
            EXPECT_FALSE(start.hasHeader("Authorization"));
            nonces.append(body["client_nonce"].toString());
        }
    }
    // Two providers with two attempts each give four nonces; a value reused between attempts or
    // between providers would leave fewer than 4.
    nonces.removeDuplicates();
    EXPECT_EQ(nonces.size(), 4);
}

// The table also pins the order of the checks. An error item is looked at first, so
// "error=cancelled" alone is a cancellation and not an invalid URL. Missing items come next, then
// the state, then the nonce: with both set to "other" the message is about the state. The code is
// exchanged once all of these pass.
TEST_F(WebSignInServiceTest, CallbackValidationTable) {
    // Each answer is derived from the provider's honest redirect: {code}, {state} and {nonce} stand
    // for the real values, so a case reads as the query the browser brings back.
    struct Case {
        WebSignInProvider provider;
        QString query;
        QString message; // empty: succeeds; "cancelled": the silent cancellation
        bool exchanges;  // whether the code exchange is sent
        // Just its emptiness is used: the code sent must have 32 characters, or 0 where this is
        // "".
        QString exchangedCode = "{code}";
    };
    const QString google = "Google", apple = "Apple";
    // An item without "=" counts as absent, one with "=" as present but empty. So a bare "error"
    // is ignored while "error=" fails the sign-in, and a bare "code" is an invalid URL while
    // "code=" goes to the service, which refuses it. Values are compared with case: "Cancelled" is
    // an ordinary failure, not a cancellation.
    const QList<Case> cases{
        {WebSignInProvider::google, "code={code}&state={state}&client_nonce={nonce}", "", true},
        {WebSignInProvider::google, "error=signups_disabled&code={code}&state={state}&client_nonce={nonce}",
         "Sign-ups are temporarily disabled. Please try again later.", false},
        {WebSignInProvider::google, "error&code={code}&state={state}&client_nonce={nonce}", "", true},
        {WebSignInProvider::google, "error=cancelled", "cancelled", false},
        {WebSignInProvider::apple, "error=access_denied&code={code}&state={state}&client_nonce={nonce}",
         "Apple sign-in failed. Please try again.", false},
        {WebSignInProvider::google, "error=Cancelled", "Google sign-in failed. Please try again.", false},
        {WebSignInProvider::google, "error=", "Google sign-in failed. Please try again.", false},
        {WebSignInProvider::apple, "error=email_required",
         "Apple didn't share an email address. Try again and allow email access.", false},
        {WebSignInProvider::google, "code={code}&state={state}", "Google sign-in returned an invalid URL",
         false},
        {WebSignInProvider::google, "state={state}&client_nonce={nonce}",
         "Google sign-in returned an invalid URL", false},
        {WebSignInProvider::apple, "code&state={state}&client_nonce={nonce}",
         "Apple sign-in returned an invalid URL", false},
        {WebSignInProvider::google, "", "Google sign-in returned an invalid URL", false},
        {WebSignInProvider::google, "code={code}&code=second&state={state}&client_nonce={nonce}", "", true},
        {WebSignInProvider::google, "code={code}&state=other&client_nonce=other",
         QString::fromUtf8("Google sign-in state mismatch — possible interception"), false},
        {WebSignInProvider::google, "code={code}&state={STATE}&client_nonce={nonce}",
         QString::fromUtf8("Google sign-in state mismatch — possible interception"), false},
        {WebSignInProvider::apple, "code={code}&state={state}&client_nonce={NONCE}",
         QString::fromUtf8("Apple sign-in nonce mismatch — possible interception"), false},
        {WebSignInProvider::google, "code=&state={state}&client_nonce={nonce}&extra=1",
         "Invalid or expired sign-in code", true, ""},
    };
    for (const Case& c : cases) {
        const QString name = displayName(c.provider);
        // The browser keeps this lambda between iterations. The reference stays good because c
        // names an element of cases, which lives until the end of the test.
        browser.setRewrite([&c](const QUrl& honest) {
            const QUrlQuery real(honest);
            QString query = c.query;
            // The replacement is case-sensitive, so {state} and {STATE} are separate placeholders;
            // the upper-case ones give a value that differs from the real one in letter case
            // alone.
            query.replace("{code}", real.queryItemValue("code"))
                .replace("{state}", real.queryItemValue("state"))
                .replace("{STATE}", real.queryItemValue("state").toUpper())
                .replace("{nonce}", real.queryItemValue("client_nonce"))
                .replace("{NONCE}", real.queryItemValue("client_nonce").toUpper());
            QUrl answer("cadrel://auth/callback");
            // The case with an empty query is a link with no query part at all, not one ending in
            // a bare "?".
            if (!query.isEmpty())
                answer.setQuery(query);
            return answer;
        });
        // Without this the count of exchanges below would include those of earlier cases.
        f.service.clearRequests();
        auto attempt = service(c.provider);
        const std::exception_ptr failure = failureOf(attempt.signIn());
        const auto exchanges = f.requestsTo("/api/auth/exchange");
        ASSERT_EQ(exchanges.size(), c.exchanges ? 1 : 0) << c.query.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(failure) << c.query.toStdString() << " " << messageOf(failure).toStdString();
        } else if (c.message == "cancelled") {
            EXPECT_TRUE(isFailure<WebSignInCancelled>(failure)) << c.query.toStdString();
        } else {
            ASSERT_TRUE(failure) << c.query.toStdString();
            EXPECT_EQ(messageOf(failure), c.message) << c.query.toStdString();
        }
        if (c.exchanges) {
            // The first "code" item, or an empty one passed on as it is.
            const QString sent = exchanges[0].json()["code"].toString();
            // The length also tells which of two code items was sent: "second" would give 6, not
            // 32.
            EXPECT_EQ(sent.size(), c.exchangedCode.isEmpty() ? 0 : 32) << c.query.toStdString();
        }
    }
}

TEST_F(WebSignInServiceTest, AnUnusableSignInAddressFailsBeforeAnyBrowserOpens) {
    // Only a web page is handed to the desktop: a file or another program's scheme is no sign-in page.
    for (const QByteArray& address :
         {QByteArray("::not a url"), QByteArray(""), QByteArray("file:///etc/passwd"),
          QByteArray("javascript:alert(1)"), QByteArray("ftp://example.com/x"), QByteArray("https:")}) {
        // The start request itself succeeds with a 200, so the failure has to come from the check
        // of auth_url. The address is pasted into the JSON unescaped, so a new one must not
        // contain quotes or backslashes.
        f.service.answerNext(1, 200, R"({"auth_url":")" + address + R"(","state":"s"})");
        auto attempt = service();
        const std::exception_ptr failure = failureOf(attempt.signIn());
        EXPECT_EQ(messageOf(failure), "Invalid URL") << address.toStdString();
        EXPECT_TRUE(isFailure<APIError>(failure));
    }
    // Checked after the loop, so it covers each of the addresses tried.
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_FALSE(f.inbox.isWaiting());
}

TEST_F(WebSignInServiceTest, StartAndExchangeFailuresArePassedOnUnchanged) {
    f.service.answerNext(1, 503, R"({"error":"Sign-in is down"})");
    auto first = service();
    EXPECT_EQ(messageOf(failureOf(first.signIn())), "Sign-in is down");
    EXPECT_TRUE(browser.opened().isEmpty());

    // Changes the code and leaves the state and nonce honest, so the attempt's own checks pass and
    // the refusal comes from the exchange.
    browser.setRewrite([](const QUrl& honest) {
        QUrlQuery query(honest);
        query.removeQueryItem("code");
        query.addQueryItem("code", "forged");
        QUrl answer = honest;
        answer.setQuery(query);
        return answer;
    });
    auto second = service();
    EXPECT_EQ(messageOf(failureOf(second.signIn())), "Invalid or expired sign-in code");
}

TEST_F(WebSignInServiceTest, ARefusedBrowserReportsAtOnce) {
    browser.setBehaviour(FakeBrowser::Behaviour::refuse);
    auto attempt = service(WebSignInProvider::apple);
    // This text differs from the one a timeout gives, which shows that the refusal ended the
    // attempt and not the clock.
    EXPECT_EQ(messageOf(failureOf(attempt.signIn())), "Couldn't start the Apple sign-in session");
    EXPECT_FALSE(f.inbox.isWaiting());
}

TEST_F(WebSignInServiceTest, CancelEndsTheWaitSilentlyAndLateAnswersChangeNothing) {
    // The page is opened but nothing answers it, so the attempt stays waiting until the test acts.
    browser.setBehaviour(FakeBrowser::Behaviour::stay);
    auto attempt = service();
    Running running;
    auto task = run(attempt, running);
    // Once the browser has opened, the start request is over and the state can be read from the
    // page's address.
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return !browser.opened().isEmpty(); }));
    const QUrl page = browser.opened().last();

    f.inbox.cancel();
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return running.done; }));
    EXPECT_TRUE(isFailure<WebSignInCancelled>(running.failure));

    // The provider's redirect arriving after the cancel finds no attempt, and a second cancel is moot.
    const QString state = QUrlQuery(page).queryItemValue("state");
    // Finishes the provider's side for this state and yields a matching code, so the late link is
    // right in every item and is turned away for its timing alone.
    const QString code = f.service.completeWebSignIn(state, f.service.addUser("u1", "u1@x.io", "password1"));
    QUrl late("cadrel://auth/callback");
    late.setQuery(QUrlQuery{{"code", code}, {"state", state}, {"client_nonce", sentNonce()}});
    // Still true with no attempt waiting: the link is accepted as the application's own and simply
    // has no effect.
    EXPECT_TRUE(browser.openInApplication(late));
    f.inbox.cancel();
    EXPECT_FALSE(f.inbox.isWaiting());
    EXPECT_TRUE(f.requestsTo("/api/auth/exchange").isEmpty());
}

TEST_F(WebSignInServiceTest, OnlyTheFirstAnswerCountsAndCancelAfterCompletionIsMoot) {
    browser.setBehaviour(FakeBrowser::Behaviour::stay);
    auto attempt = service();
    Running running;
    auto task = run(attempt, running);
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return !browser.opened().isEmpty(); }));
    const QString state = QUrlQuery(browser.opened().last()).queryItemValue("state");
    const QString code = f.service.completeWebSignIn(state, f.service.addUser("u2", "u2@x.io", "password1"));
    QUrl answer("cadrel://auth/callback");
    answer.setQuery(QUrlQuery{{"code", code}, {"state", state}, {"client_nonce", sentNonce()}});

    // A reset link meanwhile is not the sign-in's answer and leaves it waiting.
    EXPECT_FALSE(f.inbox.deliver(QUrl("cadrel://reset?token=t")));
    EXPECT_TRUE(f.inbox.isWaiting());
    EXPECT_TRUE(browser.openInApplication(answer));
    EXPECT_TRUE(browser.openInApplication(answer)); // delivered again, e.g. a reload
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return running.done; }));
    // The attempt is already done, so this must not turn its result into a cancellation.
    f.inbox.cancel();
    ASSERT_TRUE(running.result) << messageOf(running.failure).toStdString();
    EXPECT_EQ(running.result->user.username, "u2");
    // Two deliveries of the same link, one exchange.
    EXPECT_EQ(f.requestsTo("/api/auth/exchange").size(), 1);
    // With the attempt over, the inbox declines even the link it took before.
    EXPECT_FALSE(f.inbox.deliver(answer));
}

TEST_F(WebSignInServiceTest, AnAttemptWithoutAnswerTimesOut) {
    browser.setBehaviour(FakeBrowser::Behaviour::stay);
    auto attempt = service(WebSignInProvider::google, std::chrono::milliseconds(200));
    // The timeout is reported with the same text as an unrecognised error from the provider, not
    // as a cancellation.
    EXPECT_EQ(messageOf(failureOf(attempt.signIn())), "Google sign-in failed. Please try again.");
    EXPECT_FALSE(f.inbox.isWaiting());
    EXPECT_TRUE(f.requestsTo("/api/auth/exchange").isEmpty());
}

TEST_F(WebSignInServiceTest, CancelWhileTheStartRequestRunsOpensNoBrowser) {
    // Holds back the reply to the start request, which leaves time to cancel before there is an
    // address to open.
    f.service.delayNext(1, std::chrono::milliseconds(300));
    auto attempt = service();
    Running running;
    auto task = run(attempt, running);
    // Checked without waiting first: the attempt must occupy the inbox before its first
    // suspension, or a cancel this early would find nothing to end.
    ASSERT_TRUE(f.inbox.isWaiting());
    f.inbox.cancel();
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return running.done; }));
    EXPECT_TRUE(isFailure<WebSignInCancelled>(running.failure)) << messageOf(running.failure).toStdString();
    EXPECT_TRUE(browser.opened().isEmpty());
    EXPECT_TRUE(f.requestsTo("/api/auth/exchange").isEmpty());
}

TEST_F(WebSignInServiceTest, ANewAttemptEndsTheOneStillWaitingAndIsNotDisturbedByIt) {
    browser.setBehaviour(FakeBrowser::Behaviour::stay);
    auto first = service();
    Running firstRun;
    auto firstTask = run(first, firstRun);
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return browser.opened().size() == 1; }));

    // The first attempt has already opened its page under the old behaviour and stays unanswered;
    // the change affects the second attempt's page.
    browser.setBehaviour(FakeBrowser::Behaviour::followProvider);
    auto second = service(WebSignInProvider::apple);
    Running secondRun;
    // Starting this attempt is what ends the first one, since both wait in the same inbox.
    auto secondTask = run(second, secondRun);
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return firstRun.done && secondRun.done; }));
    EXPECT_TRUE(isFailure<WebSignInCancelled>(firstRun.failure));
    ASSERT_TRUE(secondRun.result) << messageOf(secondRun.failure).toStdString();
    // The second attempt got its own answer, so the first one's ending did not clear the wait that
    // had replaced it.
    EXPECT_EQ(secondRun.result->user.username, "apple_user");
}
