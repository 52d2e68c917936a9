// SIGTERM, SIGINT and SIGHUP (a desktop's logout, `kill`, Ctrl+C, a closed terminal) end the
// application as Quit does: the real program exits as after Quit, its preferences written; a signal
// in a sign-out's emptying (on a disk slow enough to take a while) waits for it with a window saying
// why and leaves no title of the account in any file; and a signal while the quit waits for the
// keyring to remove a sign-in nothing on disk records waits on, so the next start is signed out.
// The application runs as a program of its own inside the test's private Secret Service.
#include "app/platform/LocalSingleInstance.h"
#include "app/platform/PeerCredentials.h"
#include "app/settings/AppSettings.h"
#include "core/api/APIClient.h"
#include "core/api/KeychainHelper.h"
#include "core/api/TokenKeeper.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/FakeService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using cadrel::core::KeychainHelper;
using cadrel::core::TokenKeeper;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::filesHolding;
using cadrel::test::KeyringDaemon;
using cadrel::test::shownWindow;
using cadrel::test::Started;
using cadrel::test::waitUntil;

namespace {

const QString user = QStringLiteral("tamsin");
const QString password = QStringLiteral("tamsin-password");
const QByteArray titleMark = "Tamsin's own title";

QString program() {
    return QCoreApplication::applicationDirPath() + "/../app/CadrelMac";
}

// The account, its 20 prompts on the service and its sign-in kept in the keyring.
FakeService::Account signedInWithALibrary(FakeService& service) {
    const FakeService::Account account = service.addSignedInUser(user, password);
    for (int i = 0; i < 20; ++i)
        service.addPrompt(account.userId,
                          {{"title", QString::fromUtf8(titleMark) + QStringLiteral(" %1").arg(i)},
                           {"prompt", QStringLiteral("Text of prompt %1").arg(i)}});
    EXPECT_FALSE(KeychainHelper::saveToken(account.token));
    return account;
}

} // namespace

// Run by the cases below. Signed in with the token the keyring holds, its library pulled, it signs
// out and then:
// "emptying": is sent SIGTERM while the emptying runs, on a disk that holds every sync until the
// quit's window has shown;
// "quit": the same, but quits as the menu's Quit does;
// "keyring": with nowhere to record the sign-out and the keyring stopped, is sent SIGTERM, and
// SIGHUP while the quit waits for the keyring, which goes on only after that.
TEST(QuitSignalChild, DISABLED_SignsOut) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    const QString end = qEnvironmentVariable("CADREL_TEST_END");
    const bool keyringWait = end == QLatin1String("keyring");
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    Started started(place, qEnvironmentVariable("CADREL_TEST_SERVICE"));
    cadrel::core::LibraryStore& store = *started.app->services()->libraryStore();
    ASSERT_TRUE(waitUntil(
        [&] { return started.content() == Content::library && store.allPrompts(true).size() == 20; }));
    int signalsTaken = 0;
    ASSERT_NO_FATAL_FAILURE(started.quitOnSignals(signalsTaken));

    const char* wait = keyringWait ? "signOutQuitWait" : "emptyingQuitWait";
    bool waitShown = false;
    // Read by the store's handler inside the application's loop below, so it lives as long.
    bool asked = false;
    QTimer watch;
    if (keyringWait) {
        const QString fallback = TokenKeeper::fallbackMarkerOf(Started::markerIn(place));
        ASSERT_TRUE(QDir().mkpath(fallback) && cadrel::test::replaceFileBytes(fallback + "/kept", "kept"));
        keyring.stop();
        keyring.leaveStopped();
        started.signOut();
        ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
        ASSERT_TRUE(waitUntil(
            [&] { return started.says("Cadrel does not quit until the keyring has removed it."); }));
        // A second signal while the quit waits; the keyring answers only once it was taken.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!waitShown && shownWindow(wait)) {
                waitShown = true;
                ::kill(::getpid(), SIGHUP);
            }
            if (waitShown && signalsTaken == 2)
                keyring.resume();
        });
        ::kill(::getpid(), SIGTERM);
    } else {
        ASSERT_FALSE(filesHolding(place, titleMark).isEmpty());
        // Connections opened from here on (the emptying's own) sync through a disk that holds
        // each sync until the quit's window has shown.
        cadrel::test::FullDisk::install();
        cadrel::test::FullDisk::setStalled(true);
        QObject::connect(&store, &cadrel::core::LibraryStore::changed, [&] {
            if (asked || !store.emptyingRuns())
                return;
            asked = true;
            if (end == QLatin1String("quit"))
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            else
                ::kill(::getpid(), SIGTERM);
        });
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!waitShown && shownWindow(wait)) {
                waitShown = true;
                cadrel::test::FullDisk::setStalled(false);
            }
        });
        started.signOut();
    }
    watch.start(20);
    // The signal is taken here, in the application's own event loop, which the quit ends.
    QApplication::exec();
    cadrel::test::FullDisk::setStalled(false);
    EXPECT_TRUE(waitShown) << wait;
    EXPECT_FALSE(store.emptyingRuns());
    if (keyringWait) {
        EXPECT_EQ(signalsTaken, 2);
        EXPECT_FALSE(started.api().isKeepingToken());
        EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
    } else {
        EXPECT_EQ(filesHolding(place, titleMark), QStringList());
    }
}

// The real program, asked to end by each signal once its window is up, ends as after Quit: with
// status 0 and the window's place written to its preferences.
TEST(QuitSignal, EachSignalEndsTheRealProgramAsQuitDoes) {
    ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
    FakeService service;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        QTemporaryDir home;
        const QString runtime = home.filePath("run");
        ASSERT_TRUE(QDir().mkpath(runtime) && ::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("XDG_STATE_HOME", home.filePath("state"));
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("CRAPIBaseURL", service.baseUrl().toString());
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.setProcessEnvironment(environment);
        app.start(program(), {});
        ASSERT_TRUE(app.waitForStarted(10'000));
        // Up once a later start's request is carried out: the window shown, the event loop turning.
        const QString socket =
            runtime + QStringLiteral("/cadrel-%1").arg(cadrel::app::PeerCredentials::currentUserId());
        ASSERT_TRUE(waitUntil([&] { return cadrel::app::LocalSingleInstance::instanceListens(socket); }));
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.setProcessEnvironment(environment);
        second.start(program(), {});
        ASSERT_TRUE(second.waitForFinished(60'000));
        ASSERT_EQ(second.exitCode(), 0);

        ASSERT_EQ(::kill(pid_t(app.processId()), signal), 0);
        ASSERT_TRUE(app.waitForFinished(60'000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        QFile preferences(home.filePath("config/cadrel/preferences.json"));
        ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QJsonDocument::fromJson(preferences.readAll())
                        .object()
                        .contains(QLatin1String(cadrel::app::SettingsKeys::mainWindowGeometry)));
    }
}

// A signal (or the menu's Quit) while a sign-out's emptying runs on a slow disk waits for it, saying
// why in a window, and the program ends as after Quit with no title of the account left in any
// file: not only once the next start has finished the emptying.
TEST(QuitSignal, AQuitInASignOutsEmptyingWaitsForItWithAWindowAndLeavesNoTitle) {
    for (const char* end : {"emptying", "quit"}) {
        SCOPED_TRACE(end);
        QTemporaryDir place;
        FakeService service;
        const FakeService::Account account = signedInWithALibrary(service);

        ASSERT_EQ(runAsProgram("QuitSignalChild.DISABLED_SignsOut", place.path(), service, end), QProcess::NormalExit) << "the program was killed";
        EXPECT_EQ(filesHolding(place.path(), titleMark), QStringList());
        EXPECT_FALSE(cadrel::core::OwedWipe::owed(place.filePath("Cadrel.store")));
        expectTheNextStartSignedOut(place.path(), service, account.token);
    }
}

// With nowhere to record the sign-out, a signal's quit waits for the keyring like Quit's, and a
// second signal while it waits changes nothing: the keyring removes the sign-in, and the next
// start is signed out.
TEST(QuitSignal, ASignalWhileTheQuitWaitsForTheKeyringEndsSignedOut) {
    QTemporaryDir place;
    FakeService service;
    const FakeService::Account account = signedInWithALibrary(service);
    ASSERT_TRUE(cadrel::test::replaceFileBytes(place.filePath("config"), "not a folder"));

    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    EXPECT_EQ(runAsProgram("QuitSignalChild.DISABLED_SignsOut", place.path(), service, "keyring"), QProcess::NormalExit) << "the program was killed";
    keyring.resume();
    EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
    QDir(TokenKeeper::fallbackMarkerOf(Started::markerIn(place.path()))).removeRecursively();
    expectTheNextStartSignedOut(place.path(), service, account.token);
}
