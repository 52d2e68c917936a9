/*
 * Runs web sign-in across real processes. A click makes the application open the provider's page,
 * ScriptedBrowser loads it and starts the program a second time with the redirect address, and
 * that start hands the link to the running instance. CadrelMacApp then receives it as a request
 * and the sign-in completes or fails. One test leaves the answer untouched, the other changes its
 * state value.
 */
#include "app/auth/AuthScreenModel.h"
#include "app/auth/AuthView.h"
#include "app/platform/LocalSingleInstance.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/DeepLinkHandler.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "core/api/AuthService.h"
#include "tests/auth-x11/ScriptedBrowser.h"
#include "tests/shell/ShellFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = RootViewModel::Content;

// The browser round trip starts real processes; it gets more time than the default.
constexpr int kWaitMs = 30'000;
using cadrel::test::cadrelProgram;
using cadrel::test::ScriptedBrowser;

namespace {

// Members are destroyed in reverse order, so the application goes before the instance that feeds
// it and the fixture whose options it was built from.
struct RunningApplication {
    ShellFixture fixture;
    LocalSingleInstance instance;
    std::unique_ptr<CadrelMacApp> app;
    MainWindow* window = nullptr;

    RunningApplication() {
        // The role has to be primary, or the browser's second start would not find this process to
        // forward its link to.
        EXPECT_EQ(instance.start(), SingleInstance::Role::primary);
        app = std::make_unique<CadrelMacApp>(fixture.options());
        QObject::connect(&instance, &SingleInstance::requestReceived, app.get(),
                         &CadrelMacApp::handleRequest);
        window = app->openMainWindow();
    }

    // Null while the window shows anything other than the sign-in screen, which lets the tests
    // wait for it.
    AuthView* signInScreen() const { return qobject_cast<AuthView*>(window->rootView()->content()); }
};

} // namespace

TEST(WebSignInEndToEnd, GoogleThroughTheBrowserAndASecondStartOfTheProgram) {
    ASSERT_TRUE(QFile::exists(cadrelProgram())) << cadrelProgram().toStdString();
    // Created before the application so that its URL handler is in place when the first address is
    // opened.
    ScriptedBrowser browser;
    RunningApplication running;
    ASSERT_TRUE(waitUntil([&] { return running.signInScreen() != nullptr; }, kWaitMs));
    // The screen disappears on success, hence the guarded pointer.
    QPointer<AuthView> screen = running.signInScreen();

    QTest::mouseClick(screen->findChild<QPushButton*>("google"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return running.window->rootView()->model()->content() == Content::library; },
                          kWaitMs));
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.lastExitCode, 0);
    ASSERT_TRUE(running.app->services()->auth()->currentUser());
    EXPECT_EQ(running.app->services()->auth()->currentUser()->username, "google_user");
    // The callback link must not be mistaken for a password reset link.
    EXPECT_FALSE(running.app->services()->deepLinks()->pendingPasswordResetToken());
}

TEST(WebSignInEndToEnd, AForgedAnswerIsRejectedAndTheScreenStays) {
    ASSERT_TRUE(QFile::exists(cadrelProgram()));
    ScriptedBrowser browser;
    browser.rewrite = [](const QUrl& honest) {
        QUrlQuery query(honest);
        // addQueryItem appends and doesn't replace, so the honest state has to be removed first.
        query.removeQueryItem("state");
        query.addQueryItem("state", "forged");
        QUrl answer = honest;
        answer.setQuery(query);
        return answer;
    };
    RunningApplication running;
    ASSERT_TRUE(waitUntil([&] { return running.signInScreen() != nullptr; }, kWaitMs));
    AuthView* screen = running.signInScreen();
    QTest::mouseClick(screen->findChild<QPushButton*>("apple"), Qt::LeftButton);
    // Both conditions are needed: the launch is counted before its link has been handled, and an
    // idle screen alone could also mean that nothing has started yet.
    ASSERT_TRUE(
        waitUntil([&] { return !screen->model()->isSubmitting() && browser.launches == 1; }, kWaitMs));
    EXPECT_EQ(screen->model()->error(),
              QString::fromUtf8("Apple sign-in state mismatch — possible interception"));
    EXPECT_FALSE(running.app->services()->auth()->isAuthenticated());
}
