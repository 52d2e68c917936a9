// The application's start with a keyring that owns the Secret Service's name and never answers:
// the main window is up at once, and the keyring's silence is said when its time-out ends.
#include "app/common/AppWindows.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/RootServices.h"
#include "app/shell/RootView.h"
#include "app/shell/RootViewModel.h"
#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "tests/keyring-timeout/SilentKeyringBus.h"
#include "tests/keyring-timeout/StartedApplication.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::core::KeychainHelper;
using cadrel::test::ShellFixture;
using cadrel::test::StartedApplication;
using cadrel::test::SilentKeyringBus;
using cadrel::test::waitUntil;
using Content = RootViewModel::Content;


TEST(StartWithSilentKeyring, TheWindowIsUpWhileTheKeyringIsAsked) {
    SilentKeyringBus bus;
    ASSERT_TRUE(bus.ready());
    // The keyring's own time-out, as the application has it: nothing on the window's way waits for it.
    KeychainHelper::setJobTimeout(KeychainHelper::defaultJobTimeout);

    StartedApplication started;
    ASSERT_NE(started.window, nullptr);
    ASSERT_NE(started.root, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bus.calls() > 0; })); // asked, and not answering
    EXPECT_TRUE(started.window->isVisible());
    // The session is being restored: the progress the root view shows meanwhile.
    EXPECT_TRUE(started.app->services()->auth()->isLoading());
    EXPECT_EQ(started.root->model()->content(), Content::progress);
    EXPECT_FALSE(started.root->keyringNotice()->isVisible());
}

TEST(StartWithSilentKeyring, TheKeyringsSilenceIsSaidOnTheSignInScreen) {
    SilentKeyringBus bus;
    ASSERT_TRUE(bus.ready());
    // The keyring's own time-out, as the application has it: the wait is said long before it.
    KeychainHelper::setJobTimeout(KeychainHelper::defaultJobTimeout);

    StartedApplication started;
    ASSERT_NE(started.root, nullptr);
    ASSERT_TRUE(waitUntil([&] { return started.root->model()->content() == Content::signIn; }));
    EXPECT_GT(bus.calls(), 0);
    ASSERT_TRUE(started.root->keyringNotice()->isVisible());
    EXPECT_EQ(started.root->keyringNotice()->text(),
              "Waiting for the keyring to give back your saved sign-in (is it locked?). You can sign in "
              "meanwhile.");
    EXPECT_FALSE(started.app->services()->auth()->isAuthenticated());
}

TEST(StartWithSilentKeyring, AKeyringThatGoesAwayMidCallIsSaidInWords) {
    SilentKeyringBus bus(SilentKeyringBus::OnCall::vanish);
    ASSERT_TRUE(bus.ready());
    KeychainHelper::setJobTimeout(KeychainHelper::defaultJobTimeout);

    StartedApplication started;
    ASSERT_NE(started.root, nullptr);
    ASSERT_TRUE(waitUntil([&] { return started.root->model()->content() == Content::signIn; }));
    ASSERT_TRUE(started.root->keyringNotice()->isVisible());
    // Not the bus's own text ("Message recipient disconnected from message bus without replying").
    EXPECT_EQ(started.root->keyringNotice()->text(),
              "Cadrel could not read your saved sign-in: the keyring could not complete the request (is it "
              "running and unlocked?)");
}
