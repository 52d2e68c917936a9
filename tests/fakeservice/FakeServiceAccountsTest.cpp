/*
 * Checks the fake service's account endpoints: bearer tokens, registration, password reset and web
 * sign-in. Each test starts its own service, sends requests through a client and reads the status
 * and JSON that come back. What a user would get outside the API, such as an emailed code or the
 * browser step, is taken straight from the service object. The steps build on each other, since a
 * verified account, a reset password or a used code changes what later requests get.
 */
#include "tests/fakeservice/FakeServiceTestHelpers.h"

#include <gtest/gtest.h>

using cadrel::test::FakeService;

TEST(FakeServiceAccounts, AuthenticatedEndpointsCheckTheBearerToken) {
    FakeService service;
    const auto account = service.addSignedInUser("alice");
    FakeClient client(service);

    // No token has been set on the client yet, so these requests test the missing case, one path
    // for each group of endpoints.
    for (const std::string path : {"/api/auth/me", "/api/prompts", "/api/sync/changes", "/api/collections"}) {
        const Answer missing = client.get(path);
        EXPECT_EQ(missing.status, 401) << path;
        EXPECT_TRUE(missing.object().value("error").isString()) << path;
    }
    // An unknown token gets the same 401 as a missing one.
    client.setToken("fk_not-a-token");
    EXPECT_EQ(client.get("/api/auth/me").status, 401);

    client.setToken(account.token);
    const Answer me = client.get("/api/auth/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.object().value("user").toObject().value("username").toString(), "alice");
    EXPECT_EQ(me.object().value("user").toObject().value("id").toInteger(), account.userId);

    // The client goes on sending the same token; only the service's view of it changes.
    service.revokeToken(account.token);
    EXPECT_EQ(client.get("/api/auth/me").status, 401);
    // Sign-in endpoints do not look at the token at all.
    EXPECT_EQ(
        client.post("/api/auth/login", QJsonObject{{"identifier", "alice"}, {"password", "password123"}})
            .status,
        200);
}

TEST(FakeServiceAccounts, RegistrationNeedsTheEmailedCodeBeforeSignIn) {
    FakeService service;
    FakeClient client(service);
    // The same credentials are used before and after verification, so the change from 403 to 200
    // comes from the verification alone.
    const QJsonObject credentials{{"identifier", "bob"}, {"password", "correct horse"}};

    ASSERT_EQ(client
                  .post("/api/auth/register", QJsonObject{{"username", "bob"},
                                                          {"email", "bob@example.com"},
                                                          {"password", "correct horse"}})
                  .status,
              201);
    // The email is new and the name differs only in case, so the 409 shows that usernames are
    // compared without regard to case.
    EXPECT_EQ(client
                  .post("/api/auth/register", QJsonObject{{"username", "Bob"},
                                                          {"email", "b2@example.com"},
                                                          {"password", "correct horse"}})
                  .status,
              409);
    const Answer early = client.post("/api/auth/login", credentials);
    // The password is right, so the answer is 403 with a code a client can act on, unlike the 401
    // for a wrong password below.
    EXPECT_EQ(early.status, 403);
    EXPECT_EQ(early.object().value("code").toString(), "EMAIL_NOT_VERIFIED");

    const auto code = service.verificationCode("bob@example.com");
    ASSERT_TRUE(code.has_value());
    // A wrong code must not use up the real one, which is accepted in the next request.
    EXPECT_EQ(
        client.post("/api/auth/verify-email", QJsonObject{{"identifier", "bob"}, {"code", "000000x"}}).status,
        400);
    const Answer verified =
        client.post("/api/auth/verify-email", QJsonObject{{"identifier", "bob"}, {"code", *code}});
    ASSERT_EQ(verified.status, 200);
    EXPECT_TRUE(verified.object().value("user").toObject().value("emailVerified").toBool());

    // Verifying already returns a working token, so no separate login is needed.
    client.setToken(verified.object().value("token").toString());
    EXPECT_EQ(client.get("/api/auth/me").status, 200);
    EXPECT_EQ(
        client.post("/api/auth/login", QJsonObject{{"identifier", "bob"}, {"password", "wrong"}}).status,
        401);
    EXPECT_EQ(client.post("/api/auth/login", credentials).status, 200);
}

TEST(FakeServiceAccounts, PasswordResetAndWebSignInHandshake) {
    FakeService service;
    // No email is given here; the reset requests rely on the service deriving one from the
    // username.
    const auto account = service.addSignedInUser("carol", "old-password");
    FakeClient client(service);

    ASSERT_EQ(client
                  .post("/api/auth/forgot-password",
                        QJsonObject{{"email", "carol@example.com"}, {"platform", "macos"}})
                  .status,
              200);
    const auto resetToken = service.passwordResetToken("carol@example.com");
    ASSERT_TRUE(resetToken.has_value());
    ASSERT_EQ(client
                  .post("/api/auth/reset-password",
                        QJsonObject{{"token", *resetToken}, {"password", "new-password"}})
                  .status,
              200);
    EXPECT_FALSE(service.userForToken(account.token).has_value()) << "a reset ends the old sessions";
    EXPECT_EQ(
        client.post("/api/auth/login", QJsonObject{{"identifier", "carol"}, {"password", "new-password"}})
            .status,
        200);

    // The start call ties the client's nonce to a state. The sign-in then yields a code for that
    // state, and the exchange needs all three to match.
    const Answer start =
        client.post("/api/auth/google/start", QJsonObject{{"client_nonce", "n1"}, {"platform", "macos"}});
    ASSERT_EQ(start.status, 200);
    const QString state = start.object().value("state").toString();
    // The sign-in page lies on the fake service itself, so following the link would not leave it.
    EXPECT_TRUE(start.object().value("auth_url").toString().startsWith(service.baseUrl().toString()));
    const QString code = service.completeWebSignIn(state, account.userId);
    // A wrong nonce is refused without spending the code, as the same code and state succeed next.
    EXPECT_EQ(client
                  .post("/api/auth/exchange",
                        QJsonObject{{"code", code}, {"state", state}, {"client_nonce", "other"}})
                  .status,
              400);
    const Answer exchanged = client.post(
        "/api/auth/exchange", QJsonObject{{"code", code}, {"state", state}, {"client_nonce", "n1"}});
    ASSERT_EQ(exchanged.status, 200);
    EXPECT_EQ(exchanged.object().value("user").toObject().value("id").toInteger(), account.userId);
    EXPECT_EQ(
        client
            .post("/api/auth/exchange", QJsonObject{{"code", code}, {"state", state}, {"client_nonce", "n1"}})
            .status,
        400)
        << "codes are one-time";
}
