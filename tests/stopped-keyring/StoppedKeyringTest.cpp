// The application with a real keyring (this program runs inside a private Secret Service) whose
// daemon is stopped, as a keyring stalled on an unlock prompt or a paused daemon is: the session
// never waits on it, says what it waits for, and the keyring is brought in line when it answers.
#include "core/api/APIClient.h"
#include "core/api/KeychainHelper.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::core::KeychainHelper;
using cadrel::test::Content;
using cadrel::test::JobTimeout;
using cadrel::test::KeyringDaemon;
using cadrel::test::Started;
using cadrel::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// Records whether any turn of the event loop found the window in a half state: the library shown
// with no token behind it (an ended session still on screen), or a token held (a sign-in answered)
// while the library is not shown.
class HalfStateWatch {
public:
    explicit HalfStateWatch(const Started& app) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &app] {
            const bool library = app.content() == Content::library;
            const bool token = app.api().currentToken().has_value();
            if (library != token)
                seen = true;
        });
        m_timer.start();
    }
    bool seen = false;

private:
    QTimer m_timer;
};

const QString stillInKeyring = QStringLiteral("The keyring has not answered yet (is it locked?)");
const QString waitingForKeyring = QStringLiteral("Waiting for the keyring to give back your saved sign-in");

} // namespace

// Run by SignedOutStaysSignedOutAcrossAQuitWhileTheKeyringIsStopped as a program of its own, so
// that its quit ends a real process (and the keyring calls it left unanswered with it).
TEST(StoppedKeyringChild, DISABLED_SignsOutAndQuitsWhileTheKeyringIsStopped) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    JobTimeout timeout(300ms);
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    Started started(place, qEnvironmentVariable("CADREL_TEST_SERVICE"));
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library; }));

    keyring.stop();
    keyring.leaveStopped();
    started.signOut();
    EXPECT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    // Quit (Ctrl+Q) right after, while the keyring cannot answer. The quit closes the window.
    QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
    QApplication::exec();
    EXPECT_FALSE(started.api().currentToken());
}

TEST(StoppedKeyring, SignedOutStaysSignedOutAcrossAQuitWhileTheKeyringIsStopped) {
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    QTemporaryDir place;
    cadrel::test::FakeService service;
    const auto account = service.addSignedInUser("carol", "carol-password");
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CADREL_TEST_PLACE", place.path());
    environment.insert("CADREL_TEST_SERVICE", service.baseUrl().toString());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=StoppedKeyringChild.DISABLED_SignsOutAndQuitsWhileTheKeyringIsStopped"});
    ASSERT_TRUE(child.waitForFinished(120'000));
    // It signed out and quit while the keyring was stopped: nothing it asked could be done.
    EXPECT_EQ(child.exitCode(), 0);
    keyring.resume();

    // The next start, with the keyring answering again: the ended session is not taken up, and its
    // token leaves the keyring.
    service.clearRequests();
    Started next(place.path(), service.baseUrl().toString());
    ASSERT_TRUE(waitUntil([&] { return next.content() == Content::signIn; }));
    ASSERT_TRUE(waitUntil([&] { return !KeychainHelper::loadToken(); }));
    EXPECT_FALSE(next.auth().isAuthenticated());
    for (const auto& request : service.requests())
        EXPECT_FALSE(request.header("Authorization").contains(account.token.toUtf8())) << request.path.data();
}

TEST(StoppedKeyring, ASignOutTakesEffectAtOnceAndTheTokenLeavesWhenTheKeyringAnswers) {
    JobTimeout timeout(300ms);
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    QTemporaryDir place;
    cadrel::test::FakeService service;
    const auto account = service.addSignedInUser("dana", "dana-password");
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));
    Started started(place.path(), service.baseUrl().toString());
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library; }));

    keyring.stop();
    HalfStateWatch watch(started);
    started.signOut();
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    // What it waits for is said, and meanwhile the ended session's token is not used.
    ASSERT_TRUE(waitUntil([&] { return started.says(stillInKeyring); }));
    EXPECT_FALSE(watch.seen);
    EXPECT_FALSE(started.api().currentToken());

    keyring.resume();
    ASSERT_TRUE(waitUntil([&] { return !started.notice()->isVisible(); }))
        << started.notice()->text().toStdString();
    EXPECT_FALSE(KeychainHelper::loadToken());
    EXPECT_FALSE(watch.seen);
}

TEST(StoppedKeyring, AStartSaysWhatItWaitsForAndTakesTheSessionUpWhenTheKeyringAnswers) {
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    QTemporaryDir place;
    cadrel::test::FakeService service;
    const auto account = service.addSignedInUser("erin", "erin-password");
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));

    keyring.stop();
    Started started(place.path(), service.baseUrl().toString());
    // Long before the keyring's own time-out: the sign-in screen, and the wait in words.
    ASSERT_TRUE(
        waitUntil([&] { return started.content() == Content::signIn && started.says(waitingForKeyring); }));

    keyring.resume();
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library; }));
    EXPECT_EQ(started.api().currentToken(), account.token);
    EXPECT_FALSE(started.notice()->isVisible());
}

TEST(StoppedKeyring, ASignInWhileTheKeyringIsStoppedShowsTheLibraryAtOnceAndIsKeptLater) {
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    KeychainHelper::deleteToken();
    QTemporaryDir place;
    cadrel::test::FakeService service;
    service.addUser("frank", "frank@example.org", "frank-password");

    keyring.stop();
    Started started(place.path(), service.baseUrl().toString());
    ASSERT_TRUE(
        waitUntil([&] { return started.content() == Content::signIn && started.says(waitingForKeyring); }));
    HalfStateWatch watch(started);
    started.signInThroughTheScreen("frank", "frank-password");
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library; }));
    EXPECT_FALSE(watch.seen);

    keyring.resume();
    ASSERT_TRUE(waitUntil([&] { return !started.api().isKeepingToken(); }));
    EXPECT_FALSE(started.notice()->isVisible());
    EXPECT_EQ(KeychainHelper::loadToken(), started.api().currentToken());
}
