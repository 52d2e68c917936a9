/*
 * Tests the sign-in screen's model without widgets, over a real session and client that talk to a
 * fake service. A test fills in texts, picks a mode, runs submit() or startWebSignIn() to its end,
 * and then checks the model's messages, the requests the service received and the session's state.
 * Delayed answers open a gap in which the user can edit, switch modes or close the screen. The
 * second fixture adds a fake browser that shares the session's callback inbox.
 */
#include "app/auth/AuthScreenModel.h"
#include "tests/auth/AuthFixture.h"
#include "tests/auth/FakeBrowser.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QUrlQuery>

using cadrel::app::AuthMode;
using cadrel::app::AuthScreenModel;
using cadrel::app::WebSignInProvider;
using cadrel::test::AuthFixture;
using cadrel::test::awaitTask;

namespace {

// The model is declared after the fixture it works on, so it is destroyed first. It is held by a
// unique_ptr so that a test can drop the screen halfway through an operation.
class AuthScreenModelTest : public ::testing::Test {
protected:
    AuthFixture f;
    std::unique_ptr<AuthScreenModel> model = std::make_unique<AuthScreenModel>(f.actions());
};

QString repeated(const QString& unit, int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

} // namespace

TEST_F(AuthScreenModelTest, StartsInSignInModeWithEmptyTextsAndNoMessages) {
    EXPECT_EQ(model->mode(), AuthMode::login());
    EXPECT_FALSE(model->error());
    EXPECT_FALSE(model->info());
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_TRUE(model->identifier().isEmpty() && model->password().isEmpty() && model->email().isEmpty() &&
                model->username().isEmpty() && model->verificationCode().isEmpty());
    // Sign-in needs both an identifier and a password, and both start out empty.
    EXPECT_FALSE(model->canSubmit());
}

TEST_F(AuthScreenModelTest, CanSubmitFollowsEachModesRulesCountingUserPerceivedCharacters) {
    const QString accented = QString::fromUtf8("e\xcc\x81"); // e + combining acute: one character
    const QString flag = QString::fromUtf8("\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"); // two code points, one flag
    struct Case {
        AuthMode mode;
        QString identifier, password, email, username, code;
        bool expected;
    };
    // Lengths count what a user sees as one character. Seven accented letters are 14 code units
    // and still too short for a password, eight are enough; five flags are 10 code points but too
    // short for a code. Spaces count as input, since nothing is trimmed. A code needs at least six
    // characters of any kind, so "abcdef" and ten digits both pass.
    const QList<Case> cases{
        {AuthMode::login(), "", "", "", "", "", false},
        {AuthMode::login(), "me", "", "", "", "", false},
        {AuthMode::login(), "", "pw", "", "", "", false},
        {AuthMode::login(), "   ", " ", "", "", "", true},
        {AuthMode::registration(), "", "1234567", "a@b.c", "user", "", false},
        {AuthMode::registration(), "", "12345678", "a@b.c", "user", "", true},
        {AuthMode::registration(), "", repeated(accented, 7), "a@b.c", "user", "", false},
        {AuthMode::registration(), "", repeated(accented, 8), "a@b.c", "user", "", true},
        {AuthMode::registration(), "", repeated(flag, 7), "a@b.c", "user", "", false},
        {AuthMode::registration(), "", repeated(QString::fromUtf8("≥"), 8), "a@b.c", "user", "", true},
        {AuthMode::registration(), "", "12345678", "", "user", "", false},
        {AuthMode::registration(), "", "12345678", "a@b.c", "", "", false},
        {AuthMode::verifyEmail("user"), "", "", "", "", "12345", false},
        {AuthMode::verifyEmail("user"), "", "", "", "", "abcdef", true},
        {AuthMode::verifyEmail("user"), "", "", "", "", "1234567890", true},
        {AuthMode::verifyEmail("user"), "", "", "", "", repeated(flag, 5), false},
        {AuthMode::forgotPassword(), "", "", "", "", "", false},
        {AuthMode::forgotPassword(), "", "", " ", "", "", true},
    };
    for (const Case& c : cases) {
        // A fresh model for each row, because texts survive mode changes and would leak into the
        // next one.
        AuthScreenModel m(f.actions());
        m.switchMode(c.mode);
        m.setIdentifier(c.identifier);
        m.setPassword(c.password);
        m.setEmail(c.email);
        m.setUsername(c.username);
        m.setVerificationCode(c.code);
        EXPECT_EQ(m.canSubmit(), c.expected)
            << int(c.mode.kind) << " id=" << c.identifier.toStdString() << " pw=" << c.password.toStdString()
            << " code=" << c.code.toStdString();
    }
}

TEST_F(AuthScreenModelTest, SubtitlesAndPrimaryTitlesPerMode) {
    const QList<std::tuple<AuthMode, QString, QString>> cases{
        {AuthMode::login(), "Sign in to your prompt library", "Sign In"},
        {AuthMode::registration(), "Create your Cadrel account", "Create Account"},
        {AuthMode::verifyEmail("x"), "Enter the 6-digit code we just emailed", "Verify Email"},
        {AuthMode::forgotPassword(), "We'll email you a reset link", "Send Reset Email"},
    };
    for (const auto& [mode, subtitle, title] : cases) {
        model->switchMode(mode);
        EXPECT_EQ(model->subtitle(), subtitle);
        EXPECT_EQ(model->primaryButtonTitle(), title);
    }
}

TEST_F(AuthScreenModelTest, SignInSendsTheTextsUnchangedAndSignsTheSessionIn) {
    f.service.addUser("alice", "alice@example.com", "password123");
    model->setIdentifier("alice");
    model->setPassword("password123");
    awaitTask(model->submit());
    const auto logins = f.requestsTo("/api/auth/login");
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].json().toObject(),
              (QJsonObject{{"identifier", "alice"}, {"password", "password123"}}));
    // Nobody is signed in yet, so there is no token to send.
    EXPECT_FALSE(logins[0].hasHeader("Authorization"));
    EXPECT_TRUE(f.auth.isAuthenticated());
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_FALSE(model->error());
}

TEST_F(AuthScreenModelTest, AnIdentifierOfSpacesIsSentAsTyped) {
    model->setIdentifier("   ");
    model->setPassword("pw");
    awaitTask(model->submit());
    const auto logins = f.requestsTo("/api/auth/login");
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].json()["identifier"].toString(), "   ");
    // No such user exists, and the refusal comes from the service, not from a check in the model.
    EXPECT_EQ(model->error(), "Invalid credentials");
}

TEST_F(AuthScreenModelTest, ReturnWithAnEmptyIdentifierStillSendsAndShowsTheServicesText) {
    model->setPassword("pw");
    // canSubmit() guides the button only. submit() doesn't consult it, so pressing Return sends
    // the request even though the form is incomplete.
    ASSERT_FALSE(model->canSubmit());
    awaitTask(model->submit());
    EXPECT_EQ(f.requestsTo("/api/auth/login").size(), 1);
    EXPECT_EQ(model->error(), "Invalid credentials");
    EXPECT_EQ(model->mode(), AuthMode::login());
}

TEST_F(AuthScreenModelTest, RegistrationLeadsToTheCodeModeWithTheUserNameAndTheCodeSignsIn) {
    model->switchMode(AuthMode::registration());
    model->setUsername("newbie");
    model->setEmail("newbie@example.com");
    model->setPassword("longenough");
    awaitTask(model->submit());
    const auto registrations = f.requestsTo("/api/auth/register");
    ASSERT_EQ(registrations.size(), 1);
    EXPECT_EQ(
        registrations[0].json().toObject(),
        (QJsonObject{{"username", "newbie"}, {"email", "newbie@example.com"}, {"password", "longenough"}}));
    // The mode itself carries the user name, which is how the next submit() knows whose code it is
    // sending.
    EXPECT_EQ(model->mode(), AuthMode::verifyEmail("newbie"));
    EXPECT_EQ(model->info(), "We've emailed a 6-digit verification code.");
    // Registering alone doesn't sign in; that happens once the code has been accepted.
    EXPECT_FALSE(f.auth.isAuthenticated());

    const auto code = f.service.verificationCode("newbie");
    ASSERT_TRUE(code);
    model->setVerificationCode(*code);
    awaitTask(model->submit());
    const auto verifications = f.requestsTo("/api/auth/verify-email");
    ASSERT_EQ(verifications.size(), 1);
    EXPECT_EQ(verifications[0].json().toObject(), (QJsonObject{{"identifier", "newbie"}, {"code", *code}}));
    EXPECT_TRUE(f.auth.isAuthenticated());
}

TEST_F(AuthScreenModelTest, AWrongCodeShowsTheServicesTextAndStaysInCodeMode) {
    model->switchMode(AuthMode::registration());
    model->setUsername("newbie");
    model->setEmail("newbie@example.com");
    model->setPassword("longenough");
    awaitTask(model->submit());
    // Seven characters ending in a letter: long enough for the form, but it can't equal a 6-digit
    // code by chance.
    model->setVerificationCode("000000x");
    awaitTask(model->submit());
    EXPECT_EQ(model->mode(), AuthMode::verifyEmail("newbie"));
    EXPECT_EQ(model->error(), "Invalid or expired verification code");
    // The notice left by the registration is cleared by the second submit, so it doesn't stand
    // beside the error.
    EXPECT_FALSE(model->info());
    EXPECT_EQ(model->verificationCode(), "000000x");
    EXPECT_FALSE(f.auth.isAuthenticated());
}

TEST_F(AuthScreenModelTest, ResetRequestShowsItsConfirmationAndStaysInResetMode) {
    f.service.addUser("bob", "bob@example.com", "password123");
    model->switchMode(AuthMode::forgotPassword());
    model->setEmail("bob@example.com");
    awaitTask(model->submit());
    const auto requests = f.requestsTo("/api/auth/forgot-password");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].json()["email"].toString(), "bob@example.com");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_EQ(model->mode(), AuthMode::forgotPassword());
    EXPECT_EQ(model->info(), "If that email is registered, you'll receive a reset link shortly.");
    // The confirmation reads the same whether or not the address is known, so the service is asked
    // directly whether it issued a token.
    EXPECT_TRUE(f.service.passwordResetToken("bob@example.com"));
    model->switchMode(AuthMode::login());
    EXPECT_FALSE(model->info());
}

TEST_F(AuthScreenModelTest, EveryFailureShowsItsMessageAndKeepsModeAndTexts) {
    struct Case {
        int status;
        QByteArray body;
        QString message;
    };
    // An "error" text in the body wins over everything else. Without one, status 409 or the code
    // CONFLICT gives the conflict sentence, so a 400 with only that code reads like a 409. An
    // empty 401 means an expired session, and other statuses, or a body that isn't JSON, give
    // "Request failed" with the number.
    const QList<Case> cases{
        {401, "", "Session expired"},
        {401, R"({"error":"Invalid credentials"})", "Invalid credentials"},
        {409, "", "Resource was modified by another client"},
        {409, R"({"error":"Taken"})", "Taken"},
        {400, R"({"error":"Stale","code":"CONFLICT"})", "Stale"},
        {400, R"({"code":"CONFLICT"})", "Resource was modified by another client"},
        {500, "", "Request failed (500)"},
        {503, R"({"error":"Down for maintenance"})", "Down for maintenance"},
        {429, "not json", "Request failed (429)"},
    };
    model->setIdentifier("alice");
    model->setPassword("pw");
    for (const Case& c : cases) {
        // Replaces the service's answer for exactly one request, so each row has to send exactly
        // one.
        f.service.answerNext(1, c.status, c.body);
        awaitTask(model->submit());
        EXPECT_EQ(model->error(), c.message) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(model->mode(), AuthMode::login());
        EXPECT_EQ(model->identifier(), "alice");
        EXPECT_EQ(model->password(), "pw");
        EXPECT_FALSE(model->isSubmitting());
    }
}

TEST_F(AuthScreenModelTest, AFailedTransferShowsTheNetworkLayersDescription) {
    // The connection is dropped instead of answered. The wording depends on the network layer, so
    // the test asks only for some text and for a form that can be used again.
    f.service.dropNext(1);
    model->setIdentifier("alice");
    model->setPassword("pw");
    awaitTask(model->submit());
    ASSERT_TRUE(model->error());
    EXPECT_FALSE(model->error()->isEmpty());
    EXPECT_FALSE(model->isSubmitting());
}

TEST_F(AuthScreenModelTest, TheMessageStaysUntilTheNextOperationOrModeChange) {
    model->setIdentifier("alice");
    model->setPassword("pw");
    awaitTask(model->submit());
    ASSERT_EQ(model->error(), "Invalid credentials");
    model->setPassword("other");
    // Editing a field doesn't clear the message.
    EXPECT_EQ(model->error(), "Invalid credentials");
    // The delay keeps the operation running while the next check looks at the model.
    f.service.delayNext(1, std::chrono::milliseconds(300));
    auto running = model->submit();
    EXPECT_FALSE(model->error()); // cleared as the operation starts
    awaitTask(std::move(running));
    model->switchMode(AuthMode::registration());
    EXPECT_FALSE(model->error());
}

TEST_F(AuthScreenModelTest, ADoubleTriggerSendsOneRequest) {
    f.service.addUser("alice", "alice@example.com", "password123");
    model->setIdentifier("alice");
    model->setPassword("wrong-one");
    auto first = model->submit();
    // submit() runs up to its first wait before it returns, so the flag is already set here and
    // turns the next two calls away.
    EXPECT_TRUE(model->isSubmitting());
    auto second = model->submit();                                 // a double click
    auto third = model->startWebSignIn(WebSignInProvider::google); // any other trigger meanwhile
    // The ignored calls are awaited as well, so that a request sent by one of them would show up
    // in the counts below.
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    awaitTask(std::move(third));
    EXPECT_EQ(f.requestsTo("/api/auth/login").size(), 1);
    EXPECT_TRUE(f.requestsTo("/api/auth/google/start").isEmpty());
}

TEST_F(AuthScreenModelTest, ModeChangesKeepTheTypedTexts) {
    model->setIdentifier("who");
    model->setPassword("secret-pass");
    model->switchMode(AuthMode::registration());
    EXPECT_EQ(model->password(), "secret-pass");
    model->setEmail("me@example.com");
    model->switchMode(AuthMode::login());
    model->switchMode(AuthMode::forgotPassword());
    // The email field is shared: the address typed for registration is offered again for the
    // reset.
    EXPECT_EQ(model->email(), "me@example.com");
    EXPECT_EQ(model->identifier(), "who");
}

TEST_F(AuthScreenModelTest, LeavingCodeModeForgetsTheIdentifierButKeepsTheForm) {
    model->switchMode(AuthMode::registration());
    model->setUsername("newbie");
    model->setEmail("newbie@example.com");
    model->setPassword("longenough");
    awaitTask(model->submit());
    ASSERT_EQ(model->mode().kind, AuthMode::Kind::verifyEmail);
    // Only the mode held the identifier for the code, so leaving it drops that value while the
    // form's own texts stay.
    model->switchMode(AuthMode::login());
    EXPECT_EQ(model->mode(), AuthMode::login());
    model->switchMode(AuthMode::registration());
    EXPECT_EQ(model->username(), "newbie");
    EXPECT_EQ(model->email(), "newbie@example.com");
    EXPECT_TRUE(model->canSubmit());
}

TEST_F(AuthScreenModelTest, ARegistrationFinishingAfterTheUserLeftStillSwitchesToCodeMode) {
    model->switchMode(AuthMode::registration());
    model->setUsername("late");
    model->setEmail("late@example.com");
    model->setPassword("longenough");
    f.service.delayNext(1, std::chrono::milliseconds(300));
    auto running = model->submit();
    // The user leaves while the answer is still 300 ms away. Its success wins over the mode chosen
    // meanwhile, as the account now waits for its code.
    model->switchMode(AuthMode::login());
    awaitTask(std::move(running));
    EXPECT_EQ(model->mode(), AuthMode::verifyEmail("late"));
    EXPECT_EQ(model->info(), "We've emailed a 6-digit verification code.");
}

TEST_F(AuthScreenModelTest, TheCodeModeUsesTheUserNameAsItReadsWhenRegistrationSucceeds) {
    model->switchMode(AuthMode::registration());
    model->setUsername("first");
    model->setEmail("first@example.com");
    model->setPassword("longenough");
    f.service.delayNext(1, std::chrono::milliseconds(300));
    auto running = model->submit();
    // The name is read from the model when the answer arrives, so an edit made during the delay
    // decides the identifier.
    model->setUsername("second");
    awaitTask(std::move(running));
    EXPECT_EQ(model->mode(), AuthMode::verifyEmail("second"));
}

TEST_F(AuthScreenModelTest, ASignInFinishingAfterTheScreenIsGoneStillSignsIn) {
    f.service.addUser("alice", "alice@example.com", "password123");
    model->setIdentifier("alice");
    model->setPassword("password123");
    f.service.delayNext(1, std::chrono::milliseconds(300));
    auto running = model->submit();
    model.reset(); // the window closed, or the screen was replaced
    // The task is held by the test and not by the model. When it resumes, it may use only what
    // outlives the screen, such as the session in the fixture.
    awaitTask(std::move(running));
    EXPECT_TRUE(f.auth.isAuthenticated());
}

TEST_F(AuthScreenModelTest, TheScreenMayBeDestroyedByTheSignInItself) {
    // The root view drops the screen as soon as the session turns signed in, before submit() resumes.
    f.service.addUser("alice", "alice@example.com", "password123");
    model->setIdentifier("alice");
    model->setPassword("password123");
    // Destroys the model from inside its own submit(), while the session is still emitting the
    // signal. Code after that point in submit() must not touch the model.
    QObject::connect(&f.auth, &cadrel::core::AuthService::isAuthenticatedChanged, [this] { model.reset(); });
    awaitTask(model->submit());
    EXPECT_FALSE(model);
    EXPECT_TRUE(f.auth.isAuthenticated());
}

namespace {

// Construction order matters: the browser needs the fixture's inbox, and the model's actions need
// the browser's opener.
class AuthScreenWebSignInTest : public ::testing::Test {
protected:
    AuthFixture f;
    cadrel::test::FakeBrowser browser{f.inbox};
    std::unique_ptr<AuthScreenModel> model = std::make_unique<AuthScreenModel>(f.actions(browser.opener()));
};

} // namespace

TEST_F(AuthScreenWebSignInTest, ASuccessfulBrowserSignInCompletesTheSession) {
    awaitTask(model->startWebSignIn(WebSignInProvider::apple));
    EXPECT_TRUE(f.auth.isAuthenticated());
    // The client has to hold the new token too, or later requests would go out unauthenticated.
    EXPECT_EQ(f.client.client->currentToken().has_value(), true);
    ASSERT_TRUE(f.auth.currentUser());
    EXPECT_EQ(f.auth.currentUser()->username, "apple_user");
    EXPECT_FALSE(model->error());
    EXPECT_FALSE(model->isSubmitting());
}

TEST_F(AuthScreenWebSignInTest, CancellingShowsNothingAndEnablesTheButtonsAgain) {
    // The browser opens the page but sends no answer, so the sign-in stays pending until it is
    // cancelled.
    browser.setBehaviour(cadrel::test::FakeBrowser::Behaviour::stay);
    auto running = model->startWebSignIn(WebSignInProvider::google);
    // The page opens only after the service has answered the start request, so cancelling earlier
    // would test a different moment.
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return !browser.opened().isEmpty(); }));
    EXPECT_TRUE(model->isSubmitting());
    EXPECT_TRUE(model->isWebSignInRunning());
    model->cancelWebSignIn();
    awaitTask(std::move(running));
    // Cancelling is the user's own choice and therefore not reported as an error.
    EXPECT_FALSE(model->error());
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_FALSE(model->isWebSignInRunning());
    EXPECT_FALSE(f.auth.isAuthenticated());
}

TEST_F(AuthScreenWebSignInTest, AFailedBrowserSignInShowsItsMessage) {
    browser.setRewrite([](const QUrl& honest) {
        QUrl answer = honest;
        // Replaces the whole query, so the answer carries the error and no code.
        answer.setQuery("error=email_required");
        return answer;
    });
    awaitTask(model->startWebSignIn(WebSignInProvider::google));
    EXPECT_EQ(model->error(), "Google didn't share an email address. Try again and allow email access.");
    EXPECT_FALSE(model->isSubmitting());
    EXPECT_FALSE(f.auth.isAuthenticated());
}

TEST_F(AuthScreenWebSignInTest, ABrowserSignInFinishingAfterTheScreenIsGoneStillSignsIn) {
    browser.setBehaviour(cadrel::test::FakeBrowser::Behaviour::stay);
    auto running = model->startWebSignIn(WebSignInProvider::google);
    ASSERT_TRUE(cadrel::test::waitUntil([&] { return !browser.opened().isEmpty(); }));
    // Noted before the screen goes, because the answer below is put together by hand from this
    // address.
    const QUrl page = browser.opened().last();
    model.reset();
    // A valid answer has to match the attempt that is still running: the state comes from the
    // opened page, the code from the service for that state, and the nonce from the start request
    // the application sent.
    const QString state = QUrlQuery(page).queryItemValue("state");
    const QString code =
        f.service.completeWebSignIn(state, f.service.addUser("later", "later@x.io", "password1"));
    const QString nonce = f.requestsTo("/api/auth/google/start").last().json()["client_nonce"].toString();
    QUrl answer("cadrel://auth/callback");
    answer.setQuery(QUrlQuery{{"code", code}, {"state", state}, {"client_nonce", nonce}});
    // True shows that the answer was still accepted although the screen that started the sign-in
    // no longer exists.
    EXPECT_TRUE(browser.openInApplication(answer));
    awaitTask(std::move(running));
    EXPECT_TRUE(f.auth.isAuthenticated());
}
