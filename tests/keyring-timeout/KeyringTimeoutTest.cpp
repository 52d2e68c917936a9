#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "core/api/KeychainTokenStore.h"
#include "tests/api/ClientFixture.h"
#include "tests/keyring-timeout/SilentKeyringBus.h"
#include "tests/support/FakeService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using namespace cadrel::test;

TEST(KeyringTimeout, SignInCompletesWhenTheKeyringNeverAnswers) {
    SilentKeyringBus bus;
    ASSERT_TRUE(bus.ready());
    const auto previousTimeout = KeychainHelper::jobTimeout();
    KeychainHelper::setJobTimeout(std::chrono::milliseconds(300));

    FakeService fake;
    fake.addUser("bob", "bob@example.org", "secret-pw");
    QNetworkAccessManager network;
    APIClient client(testConfig(fake.baseUrl()), &network, std::make_unique<KeychainTokenStore>());
    AuthService session(&client);

    // The sign-in never waits on the keyring, which is asked and never answers.
    awaitTask(session.login("bob", "secret-pw"));
    ASSERT_TRUE(session.isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return bus.calls() > 0; })); // the keyring was asked, not skipped

    // Its silence is said once its time-out has passed.
    ASSERT_TRUE(waitUntil([&] { return session.keyringNotice().has_value(); }));
    EXPECT_EQ(
        session.keyringNotice(),
        "Signed in, but the keyring could not save your sign-in: the keyring did not answer (is it locked?)");
    // The session goes on with the token held in memory.
    EXPECT_EQ(awaitTask(client.getMe()).username, "bob");

    KeychainHelper::setJobTimeout(previousTimeout);
}
