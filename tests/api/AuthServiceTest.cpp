/*
 * Drives AuthService through start-up, sign-in, expiry and sign-out with an APIClient that talks
 * to a FakeService. The tests compare the session's own state with the token the client holds and
 * the token in the memory store. The fixture starts without a token; a test that needs one seeds
 * an account, hands its token to the client and then awaits bootstrap(). Expiry reaches the
 * session through the NotificationCenter, so that test has to run the event loop before it looks
 * at the result.
 */
#include "core/api/AuthService.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cadrel::core;
using namespace cadrel::test;

namespace {

// Members are built in the order declared, and later ones use earlier ones: the client takes the
// fake's URL, the session a raw pointer to the client, and the spies connect to the session.
// Moving a member up would hand out an object that does not exist yet. Teardown runs in reverse,
// so the session goes before its client.
struct SessionFixture {
    explicit SessionFixture(std::optional<QString> token = std::nullopt)
        : client(fake.baseUrl(), std::move(token)), session(client.client.get()) {}

    // Signs `username` in on the fake and returns the token the fake issued.
    QString seedAccount(const QString& username = "alice") {
        // The token is returned and not given to the client: a test passes it to setToken() itself
        // and may revoke it first.
        account = fake.addSignedInUser(username, "password123");
        return account.token;
    }

    FakeService fake;
    ClientFixture client;
    AuthService session;
    FakeService::Account account;
    QSignalSpy authenticatedChanges{&session, &AuthService::isAuthenticatedChanged};
    QSignalSpy loadingChanges{&session, &AuthService::isLoadingChanged};
};

} // namespace

TEST(AuthService, BootstrapWithoutATokenSendsNothing) {
    SessionFixture f;
    // A new session counts as loading until bootstrap() has finished. Without a token there is
    // nothing to ask the service, so the flag falls once and the request count stays 0.
    EXPECT_TRUE(f.session.isLoading());
    EXPECT_FALSE(f.session.isAuthenticated());
    EXPECT_FALSE(f.session.currentUser());

    awaitTask(f.session.bootstrap());
    EXPECT_FALSE(f.session.isLoading());
    EXPECT_FALSE(f.session.isAuthenticated());
    EXPECT_EQ(f.fake.requestCount(), 0);
    EXPECT_EQ(f.loadingChanges.count(), 1);
}

TEST(AuthService, BootstrapWithAValidTokenSignsIn) {
    SessionFixture f;
    // The session already exists when the token is set, so bootstrap() has to use the token the
    // client holds when it runs, not the one from construction.
    f.client.client->setToken(f.seedAccount("alice"));
    awaitTask(f.session.bootstrap());
    ASSERT_TRUE(f.session.currentUser());
    EXPECT_EQ(f.session.currentUser()->username, "alice");
    EXPECT_TRUE(f.session.isAuthenticated());
    EXPECT_FALSE(f.session.isLoading());
    EXPECT_EQ(f.fake.requests().first().target(), "/api/auth/me");
}

TEST(AuthService, BootstrapWithARejectedTokenEndsSignedOutAndForgetsIt) {
    SessionFixture f;
    const QString token = f.seedAccount();
    // Revoked before the client gets it, so the start-up check is what meets the refusal. The
    // token must then go from memory and from the store, or the next start would try it again.
    f.fake.revokeToken(token);
    f.client.client->setToken(token);
    awaitTask(f.session.bootstrap());
    EXPECT_FALSE(f.session.isAuthenticated());
    EXPECT_FALSE(f.session.isLoading());
    EXPECT_EQ(f.client.client->currentToken(), std::nullopt);
    EXPECT_EQ(f.client.store->stored(), std::nullopt);
}

TEST(AuthService, BootstrapKeepsATokenItCouldNotCheck) {
    struct Case {
        const char* name;
        std::function<void(FakeService&)> arrange;
        bool keepsToken;
    };
    // The token is dropped when the service refuses it (403 here) and kept when the outcome says
    // nothing about it: no connection, a 503, or a 200 whose body is not a user, such as an id of
    // "x" or no body. In all five cases the session ends signed out and no longer loading.
    const Case cases[] = {
        {"dropped connection", [](FakeService& s) { s.dropNext(2); }, true},
        {"server error", [](FakeService& s) { s.failNext(1, 503); }, true},
        {"unreadable answer", [](FakeService& s) { s.answerNext(1, 200, R"({"user":{"id":"x"}})"); }, true},
        {"empty answer", [](FakeService& s) { s.answerNext(1, 200); }, true},
        {"refused otherwise", [](FakeService& s) { s.failNext(1, 403, R"({"error":"Forbidden"})"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture f;
        const QString token = f.seedAccount();
        f.client.client->setToken(token);
        c.arrange(f.fake);
        awaitTask(f.session.bootstrap());
        EXPECT_FALSE(f.session.isAuthenticated());
        EXPECT_FALSE(f.session.isLoading());
        const std::optional<QString> expected = c.keepsToken ? std::optional(token) : std::nullopt;
        EXPECT_EQ(f.client.client->currentToken(), expected);
        EXPECT_EQ(f.client.store->stored(), expected);
        // A failed start-up check posts no expiry notification, not even for the 403 that drops
        // the token.
        EXPECT_EQ(f.client.expiryNotifications(), 0);
    }
}

TEST(AuthService, SessionExpirySignsOutOnce) {
    SessionFixture f;
    f.client.client->setToken(f.seedAccount());
    awaitTask(f.session.bootstrap());
    awaitTask(f.session.bootstrap()); // started twice, still signed out only once below
    ASSERT_TRUE(f.session.isAuthenticated());
    // Drops the signals from signing in, so the count of 1 at the end covers the sign-out alone.
    f.authenticatedChanges.clear();

    f.fake.revokeToken(*f.client.client->currentToken());
    EXPECT_TRUE(apiErrorOf(f.client.client->getPrompts({})));
    EXPECT_EQ(f.client.expiryNotifications(), 1);
    // The notification is already posted, but the session reacts from the event loop: wait()
    // succeeds when the signal arrives after this point.
    ASSERT_TRUE(f.authenticatedChanges.wait(5000));
    EXPECT_FALSE(f.session.isAuthenticated());
    EXPECT_FALSE(f.session.currentUser());

    // The second notification meets a session that is already signed out. Events are run so that a
    // queued reaction would show up as a second change.
    NotificationCenter::instance().post(Notifications::authSessionExpired);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.authenticatedChanges.count(), 1);
    EXPECT_FALSE(f.session.isAuthenticated());
}

TEST(AuthService, LoginStoresTheTokenBeforeSigningIn) {
    SessionFixture f;
    f.fake.addUser("bob", "bob@example.org", "secret-pw");
    // Filled from inside the signal, because a look at the store after login() could not tell
    // whether the token was saved before or after the session announced itself.
    std::optional<QString> storedWhenSignedIn;
    QObject::connect(&f.session, &AuthService::isAuthenticatedChanged,
                     [&] { storedWhenSignedIn = f.client.store->stored(); });

    awaitTask(f.session.login("bob", "secret-pw"));
    ASSERT_TRUE(f.session.isAuthenticated());
    ASSERT_TRUE(storedWhenSignedIn);
    EXPECT_EQ(storedWhenSignedIn, f.client.client->currentToken());
    EXPECT_EQ(f.fake.userForToken(*storedWhenSignedIn), f.session.currentUser()->id);
    EXPECT_EQ(f.session.currentUser()->username, "bob");
    EXPECT_TRUE(f.session.isLoading()); // login does not end the start-up phase
}

TEST(AuthService, AKeyringThatCannotKeepTheTokenStillSignsInForThisRun) {
    struct Case {
        TokenStore::SaveFailure failure;
        QString notice;
    };
    // The first member of the failure picks the wording: with false the keyring's own message ends
    // the notice, with true that message is left out and a fixed text says that no keyring is
    // running.
    const QList<Case> cases{
        {{false, "The collection is locked"},
         "Signed in, but the keyring could not save your sign-in: The collection is locked"},
        {{true, "No keychain service available"},
         "Signed in, but no keyring (Secret Service) is running here: your sign-in will not be remembered "
         "after Cadrel quits."},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.fake.addUser("bob", "bob@example.org", "secret-pw");
        f.client.store->failSaves(c.failure);
        QSignalSpy notices(&f.session, &AuthService::keyringNoticeChanged);

        awaitTask(f.session.login("bob", "secret-pw"));
        ASSERT_TRUE(f.session.isAuthenticated());
        EXPECT_EQ(f.session.keyringNotice(), c.notice);
        EXPECT_EQ(notices.count(), 1);
        EXPECT_EQ(f.client.store->stored(), std::nullopt);
        // The session works on the token held in memory.
        ASSERT_TRUE(f.client.client->currentToken());
        EXPECT_EQ(f.fake.userForToken(*f.client.client->currentToken()), f.session.currentUser()->id);
        EXPECT_EQ(awaitTask(f.client.client->getMe()).username, "bob");

        // Signing out also withdraws the notice, which is the second change the spy counts.
        f.session.logout();
        EXPECT_EQ(f.session.keyringNotice(), std::nullopt);
        EXPECT_EQ(notices.count(), 2);
    }
}

TEST(AuthService, FailedLoginChangesNothing) {
    SessionFixture f;
    f.fake.addUser("bob", "bob@example.org", "secret-pw");
    const auto error = apiErrorOf(f.session.login("bob", "wrong"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_FALSE(f.session.isAuthenticated());
    // The 401 stands for a wrong password, not a lost session: the store's log stays empty and no
    // expiry is posted, unlike after a call with a revoked token.
    EXPECT_EQ(f.client.store->log(), QStringList{});
    EXPECT_EQ(f.client.expiryNotifications(), 0);
}

TEST(AuthService, RegisterThenVerifySignsIn) {
    SessionFixture f;
    awaitTask(f.session.registerUser("carol", "carol@example.org", "pw-carol-1"));
    EXPECT_FALSE(f.session.isAuthenticated());
    // Registering alone yields no token; it comes with verifyEmail() and the code the fake holds
    // for this user.
    EXPECT_EQ(f.client.client->currentToken(), std::nullopt);

    const std::optional<QString> code = f.fake.verificationCode("carol");
    ASSERT_TRUE(code);
    awaitTask(f.session.verifyEmail("carol", *code));
    EXPECT_TRUE(f.session.isAuthenticated());
    EXPECT_EQ(f.session.currentUser()->username, "carol");
    EXPECT_TRUE(f.client.store->stored());
}

TEST(AuthService, RefreshUpdateLogoutAndFinalize) {
    SessionFixture f;
    f.client.client->setToken(f.seedAccount("dave"));
    awaitTask(f.session.bootstrap());

    const User updated = awaitTask(f.session.updateProfile({{"name", "Dave D"}}));
    EXPECT_EQ(updated.name, "Dave D");
    EXPECT_EQ(f.session.currentUser()->name, "Dave D");
    EXPECT_EQ(f.client.store->stored(), f.client.client->currentToken());

    // The 500 does not come out of refreshUser(), or awaitTask() would rethrow it here. The user
    // is cleared but the session stays signed in, so isAuthenticated() is no proof that
    // currentUser() is set; the next refresh fills it again.
    f.fake.failNext(1, 500);
    awaitTask(f.session.refreshUser());
    EXPECT_FALSE(f.session.currentUser());
    EXPECT_TRUE(f.session.isAuthenticated());
    awaitTask(f.session.refreshUser());
    EXPECT_EQ(f.session.currentUser()->username, "dave");

    // Signing out is local: the request count is the same before and after.
    const int before = f.fake.requestCount();
    f.session.logout();
    EXPECT_FALSE(f.session.isAuthenticated());
    EXPECT_FALSE(f.session.currentUser());
    EXPECT_EQ(f.client.store->stored(), std::nullopt);
    EXPECT_EQ(f.fake.requestCount(), before);

    const User user(7, "erin", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    f.session.finalizeSignIn("web-token", user);
    EXPECT_TRUE(f.session.isAuthenticated());
    EXPECT_EQ(f.client.store->stored(), "web-token");
    EXPECT_EQ(f.session.currentUser()->username, "erin");
}

// The kept session is checked with the service while the user may already be at the sign-in
// screen (the keyring was slow to give the token back): what the user did meanwhile stands, and
// the kept account's answer arriving after it signs nobody in.
TEST(AuthService, AKeptSessionConfirmedAfterTheUserActedSignsNobodyIn) {
    for (const bool signedOutAgain : {false, true}) {
        SCOPED_TRACE(signedOutAgain ? "signed in and out again" : "another account signed in");
        SessionFixture f;
        f.client.client->setToken(f.seedAccount("alice"));
        const qint64 bob = f.fake.addUser("bob", "bob@example.org", "secret-pw");
        // Holds the start-up check of alice's token. Waiting until the fake has it makes sure that
        // the login below happens while that answer is still outstanding.
        f.fake.holdRequest(1);
        QCoro::Task<> restoring = f.session.bootstrap();
        ASSERT_TRUE(waitUntil([&] { return f.fake.isHoldingRequest(); }));

        awaitTask(f.session.login("bob", "secret-pw"));
        const std::optional<QString> bobsToken = f.client.client->currentToken();
        ASSERT_TRUE(bobsToken);
        if (signedOutAgain)
            f.session.logout();
        f.fake.releaseHeldRequest(true);
        // bootstrap() must be finished before the fixture it works on goes away. It still ends the
        // loading phase, though the user it brings is discarded.
        awaitTask(std::move(restoring));

        EXPECT_FALSE(f.session.isLoading());
        if (signedOutAgain) {
            EXPECT_FALSE(f.session.isAuthenticated());
            EXPECT_FALSE(f.session.currentUser());
            EXPECT_EQ(f.client.client->currentToken(), std::nullopt);
            EXPECT_EQ(f.client.store->stored(), std::nullopt);
        } else {
            EXPECT_TRUE(f.session.isAuthenticated());
            ASSERT_TRUE(f.session.currentUser());
            EXPECT_EQ(f.session.currentUser()->id, bob);
            EXPECT_EQ(f.client.client->currentToken(), bobsToken);
            EXPECT_EQ(f.client.store->stored(), bobsToken);
        }
    }
}
