// The application with a real keyring (this program runs inside a private Secret Service) whose
// daemon is stopped, as a keyring stalled on an unlock prompt or a paused daemon is: the session
// never waits on it, says what it waits for, and the keyring is brought in line when it answers.
#include "app/auth/AuthView.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "core/store/LibraryStoreConfig.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

using namespace cadrel::app;
using cadrel::core::KeychainHelper;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = RootViewModel::Content;
using namespace std::chrono_literals;

namespace {

// The session's Secret Service daemon, stopped and let go on again as a whole process.
class KeyringDaemon {
public:
    KeyringDaemon() {
        const auto reply =
            QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
        if (reply.isValid())
            m_pid = pid_t(reply.value());
    }
    ~KeyringDaemon() {
        if (m_stopped)
            resume();
    }
    bool found() const { return m_pid > 0; }
    void stop() { m_stopped = ::kill(m_pid, SIGSTOP) == 0; }
    void resume() { m_stopped = ::kill(m_pid, SIGCONT) != 0; }
    // Left stopped when this object goes (a program that ends while the keyring is stopped).
    void leaveStopped() { m_stopped = false; }

private:
    pid_t m_pid = 0;
    bool m_stopped = false;
};

// Restores the keyring's time-out for the next case.
struct JobTimeout {
    explicit JobTimeout(std::chrono::milliseconds timeout) { KeychainHelper::setJobTimeout(timeout); }
    ~JobTimeout() { KeychainHelper::setJobTimeout(KeychainHelper::defaultJobTimeout); }
};

// The application as a user starts it, its kept sign-in in the keyring, its preferences and library
// in `place` (so a later start, in this process or another, finds what an earlier one left).
struct Started {
    ShellFixture fixture;
    std::unique_ptr<CadrelMacApp> app;
    MainWindow* window = nullptr;

    explicit Started(const QString& place, const QString& serviceUrl = {}) {
        fixture.defaults = std::make_unique<UserDefaults>(place + "/config/prefs.json");
        RootServices::Options options = fixture.options(QList<cadrel::core::LibraryStoreConfig>{
            cadrel::core::LibraryStoreConfig::onDisk(place + "/Cadrel.store")});
        options.makeTokenStore = {}; // the keyring
        if (!serviceUrl.isEmpty())
            qputenv("CRAPIBaseURL", serviceUrl.toUtf8());
        app = std::make_unique<CadrelMacApp>(std::move(options));
        window = app->openMainWindow();
    }

    cadrel::core::AuthService& auth() const { return *app->services()->auth(); }
    cadrel::core::APIClient& api() const { return *app->services()->api(); }
    Content content() const { return window->rootView()->model()->content(); }
    QLabel* notice() const { return window->rootView()->keyringNotice(); }
    bool says(const QString& words) const {
        return notice()->isVisible() && notice()->text().contains(words);
    }
    // As the account menu's "Sign out" does.
    void signOut() const { emit window->findChild<SidebarView*>()->signOutRequested(); }
    void signInThroughTheScreen(const QString& user, const QString& password) const {
        auto* screen = qobject_cast<AuthView*>(window->rootView()->content());
        ASSERT_TRUE(screen);
        QLineEdit* identifier = field(screen, "Email or username");
        QLineEdit* secret = field(screen, "Password");
        ASSERT_TRUE(identifier && secret);
        QTest::keyClicks(identifier, user);
        QTest::keyClicks(secret, password);
        QTest::keyClick(secret, Qt::Key_Return);
    }
    static QLineEdit* field(QWidget* root, const QString& placeholder) {
        for (QLineEdit* edit : root->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->placeholderText() == placeholder)
                return edit;
        return nullptr;
    }
};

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
