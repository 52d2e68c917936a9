/*
 * Follows a token from one APIClient to another by way of the keyring. The clients here get no
 * token store of their own, so what one of them sets, signs in with or loses is what a client
 * created afterwards starts from. Each reading client is therefore built after the change it
 * should see, and KeychainHelper is asked directly where the stored item itself matters.
 */
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "core/models/PromptCollection.h"
#include "core/models/User.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace cadrel::core;
using namespace cadrel::test;

namespace {

APIClientConfig configFor(const FakeService& fake) {
    return {fake.baseUrl(), QStringLiteral("macos"), QStringLiteral("CadrelMac/1 (build 1; Linux 6.1)"),
            QStringLiteral("1")};
}

} // namespace

// Two programs of one user (the application and the share extension) each create their own client;
// both reach the token through the keyring.
TEST(SharedToken, ASignInIsSeenByASecondClientAndASignOutByAThird) {
    // A token left in the keyring would make the first client start signed in.
    KeychainHelper::deleteToken();
    FakeService fake;
    fake.addUser("alice", "alice@example.org", "password123");
    QNetworkAccessManager network;

    APIClient application(configFor(fake), &network);
    EXPECT_EQ(application.currentToken(), std::nullopt);
    AuthService session(&application);
    awaitTask(session.login("alice", "password123"));
    // Without this stop, two empty tokens would pass the comparison below as equal.
    ASSERT_TRUE(application.currentToken());

    APIClient extension(configFor(fake), &network);
    EXPECT_EQ(extension.currentToken(), application.currentToken());
    // Goes beyond equal strings: the service accepts the token from the second client and answers
    // for the same user.
    EXPECT_EQ(awaitTask(extension.getMe()).username, "alice");

    // The next client is built straight after this call, so the keyring item must be gone by the
    // time it returns.
    session.logout();
    APIClient later(configFor(fake), &network);
    EXPECT_EQ(later.currentToken(), std::nullopt);
}

TEST(SharedToken, ARejectedTokenIsRemovedFromTheKeyring) {
    FakeService fake;
    const FakeService::Account account = fake.addSignedInUser("bob", "password123");
    QNetworkAccessManager network;

    APIClient first(configFor(fake), &network);
    first.setToken(account.token);
    EXPECT_EQ(KeychainHelper::loadToken(), account.token);
    // Succeeds while the token is valid, so the failure after the revocation can be put down to
    // the revocation.
    awaitTask(first.getCollections());

    fake.revokeToken(account.token);
    EXPECT_THROW(awaitTask(first.getCollections()), std::exception);
    EXPECT_EQ(first.currentToken(), std::nullopt);
    EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
    APIClient second(configFor(fake), &network);
    EXPECT_EQ(second.currentToken(), std::nullopt);
}

TEST(SharedToken, ReplacingTheTokenKeepsExactlyTheNewOne) {
    FakeService fake;
    QNetworkAccessManager network;
    APIClient client(configFor(fake), &network);
    client.setToken(QStringLiteral("first"));
    client.setToken(QStringLiteral("second"));
    EXPECT_EQ(KeychainHelper::loadToken(), "second");
    APIClient reader(configFor(fake), &network);
    EXPECT_EQ(reader.currentToken(), "second");
    // Setting no token deletes the stored item, which also leaves the keyring empty for other
    // tests.
    client.setToken(std::nullopt);
    EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
}
