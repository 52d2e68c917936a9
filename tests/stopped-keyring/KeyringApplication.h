#pragma once

#include "app/auth/AuthView.h"
#include "app/platform/QuitSignals.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "core/api/TokenKeeper.h"
#include "core/store/LibraryStoreConfig.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <functional>
#include <signal.h>

namespace cadrel::test {

using Content = app::RootViewModel::Content;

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
    explicit JobTimeout(std::chrono::milliseconds timeout) { core::KeychainHelper::setJobTimeout(timeout); }
    ~JobTimeout() { core::KeychainHelper::setJobTimeout(core::KeychainHelper::defaultJobTimeout); }
};

// The application as a user starts it, its kept sign-in in the keyring, its preferences and library
// in `place` (so a later start, in this process or another, finds what an earlier one left).
struct Started {
    ShellFixture fixture;
    std::unique_ptr<app::CadrelMacApp> app;
    app::MainWindow* window = nullptr;

    // `tokenStore`: a stand-in for the keyring (none: the keyring). `library`: the library's file
    // (none: `Cadrel.store` in `place`).
    explicit Started(const QString& place, const QString& serviceUrl = {},
                     std::function<std::unique_ptr<core::TokenStore>()> tokenStore = {},
                     const QString& library = {}) {
        fixture.defaults = std::make_unique<app::UserDefaults>(preferencesIn(place));
        app::RootServices::Options options = fixture.options(QList<cadrel::core::LibraryStoreConfig>{
            cadrel::core::LibraryStoreConfig::onDisk(library.isEmpty() ? place + "/Cadrel.store" : library)});
        options.makeTokenStore = std::move(tokenStore);
        if (!serviceUrl.isEmpty())
            qputenv("CRAPIBaseURL", serviceUrl.toUtf8());
        app = std::make_unique<app::CadrelMacApp>(std::move(options));
        window = app->openMainWindow();
    }

    // The preferences file of a start in `place`, and the record of a sign-out's owed removal from
    // the keyring beside it.
    static QString preferencesIn(const QString& place) { return place + "/config/prefs.json"; }
    static QString markerIn(const QString& place) {
        return core::TokenKeeper::owedRemovalMarkerBeside(preferencesIn(place));
    }

    cadrel::core::AuthService& auth() const { return *app->services()->auth(); }
    cadrel::core::APIClient& api() const { return *app->services()->api(); }
    Content content() const { return window->rootView()->model()->content(); }
    QLabel* notice() const { return window->rootView()->keyringNotice(); }
    bool says(const QString& words) const {
        return notice()->isVisible() && notice()->text().contains(words);
    }
    // Takes SIGTERM, SIGINT and SIGHUP as the real program does, counting in `taken` each one taken.
    void quitOnSignals(int& taken) const {
        app->quitOnSignals();
        auto* quitSignals = app->findChild<app::QuitSignals*>();
        ASSERT_TRUE(quitSignals && quitSignals->installed());
        QObject::connect(quitSignals, &app::QuitSignals::received, [&taken] { ++taken; });
    }
    // As the account menu's "Sign out" does.
    void signOut() const { emit window->findChild<app::SidebarView*>()->signOutRequested(); }
    void signInThroughTheScreen(const QString& user, const QString& password) const {
        auto* screen = qobject_cast<app::AuthView*>(window->rootView()->content());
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

// A top-level window of that name, shown.
inline QWidget* shownWindow(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(name) && window->isVisible())
            return window;
    return nullptr;
}

// Runs `testCase`, a disabled case of this program, as a program of its own, with `place`, the
// service's address and `end` in its environment; returns how it ended. One that ended by itself
// must have passed its own checks.
inline QProcess::ExitStatus runAsProgram(const char* testCase, const QString& place, const FakeService& service,
                                         const QString& end) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CADREL_TEST_PLACE", place);
    environment.insert("CADREL_TEST_SERVICE", service.baseUrl().toString());
    environment.insert("CADREL_TEST_END", end);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=%1").arg(QLatin1String(testCase))});
    EXPECT_TRUE(child.waitForFinished(120'000));
    if (child.exitStatus() == QProcess::NormalExit) {
        EXPECT_EQ(child.exitCode(), 0) << "the signed-out program's own checks failed";
    }
    return child.exitStatus();
}

// The next start in `place`: signed out, the token gone from the keyring and never sent; `more`
// checks what else that start should show.
inline void expectTheNextStartSignedOut(const QString& place, FakeService& service, const QString& token,
                                        const std::function<void(Started&)>& more = {}) {
    service.clearRequests();
    Started next(place, service.baseUrl().toString());
    ASSERT_TRUE(waitUntil([&] { return next.content() == Content::signIn; }));
    ASSERT_TRUE(waitUntil([&] { return !next.api().isKeepingToken(); }));
    EXPECT_EQ(next.api().currentToken(), std::nullopt);
    EXPECT_EQ(core::KeychainHelper::loadToken(), std::nullopt);
    for (const FakeRequest& request : service.requests())
        EXPECT_NE(request.header("Authorization"), "Bearer " + token.toUtf8()) << request.path.constData();
    if (more)
        more(next);
}

} // namespace cadrel::test
