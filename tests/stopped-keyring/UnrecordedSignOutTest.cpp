// A sign-out whose record cannot be written where it belongs (the preferences folder read-only, or
// a file standing in its place) still ends signed out: after a kill right after Sign out (even the
// instant its record failed, before the second place was tried), and after a quit while the
// keyring is stopped, the next start is signed out, the keyring loses the token and the library
// is emptied. With nowhere at all to record it, the user is told and the quit waits for the
// keyring.
// The application runs as a program of its own inside the test's private Secret Service.
#include "app/shell/RootView.h"
#include "core/api/APIClient.h"
#include "core/api/KeychainHelper.h"
#include "core/api/TokenKeeper.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/sync/StoreEraseRetry.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/FakeService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using cadrel::core::KeychainHelper;
using cadrel::core::TokenKeeper;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::KeyringDaemon;
using cadrel::test::SmallDisk;
using cadrel::test::Started;
using cadrel::test::waitUntil;

namespace {

const QString user = QStringLiteral("ilse");
const QString password = QStringLiteral("ilse-password");
// Who signs in after Ilse has signed out.
const QString otherUser = QStringLiteral("hana");
const QString otherPassword = QStringLiteral("hana-password");

// What keeps the record from its place, left there through the next start.
struct Obstruction {
    const char* what;
    std::function<bool(const QString& place, std::unique_ptr<SmallDisk>& disk)> make;
};

const QList<Obstruction> obstructions = {
    {"a file where the preferences folder belongs",
     [](const QString& place, std::unique_ptr<SmallDisk>&) { return cadrel::test::replaceFileBytes(place + "/config", "not a folder"); }},
    {"a read-only preferences folder",
     [](const QString& place, std::unique_ptr<SmallDisk>& disk) {
         const QString folder = place + "/config";
         if (::geteuid() != 0)
             return QDir().mkpath(folder) && cadrel::test::replaceFileBytes(Started::preferencesIn(place), "{}") &&
                    ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
         // Permissions do not hold root back: a read-only file system does.
         disk = std::make_unique<SmallDisk>(folder);
         return disk->mounted() && cadrel::test::replaceFileBytes(Started::preferencesIn(place), "{}") &&
                disk->makeReadOnly();
     }},
};

// Runs the case below as a program of its own, ending as `end` says; its exit status.
QProcess::ExitStatus runSignOut(const QString& place, const FakeService& service, const QString& end) {
    return cadrel::test::runAsProgram("UnrecordedSignOutChild.DISABLED_SignsOut", place, service, end);
}

// The next start, with the obstruction still in place: signed out, the token gone from the
// keyring, never sent, and nothing left owed.
void expectSignedOutWithNothingOwed(const QString& place, FakeService& service, const QString& token) {
    expectTheNextStartSignedOut(place, service, token, [&](Started& next) {
        EXPECT_FALSE(QFileInfo::exists(Started::markerIn(place)));
        EXPECT_FALSE(QFileInfo::exists(TokenKeeper::fallbackMarkerOf(Started::markerIn(place))));
        // The library's emptying, owed since the sign-out began, is done too.
        EXPECT_TRUE(waitUntil([&] { return !next.app->services()->eraseRetry()->owed(); }));
    });
}
} // namespace

// Run by the cases below. Signed in with the token the keyring holds, it signs out and then:
// "kill": is killed before the keyring is even asked to remove the token;
// "kill unrecorded": is killed as soon as the sign-out's record failed in its place, before the
// token is dropped: only the library's owed emptying tells of the sign-out;
// "quit": quits while the keyring is stopped, once the screen has said what holds;
// "hold": the same with nowhere to record the sign-out: the quit waits until the keyring, let go
// on while the wait is shown, has removed the token;
// "kill emptied": with nowhere to record the sign-out and the keyring stopped, is killed once the
// library's emptying is done;
// "kill signed in again": the same, but another account signs in first, and the kill comes once
// its library shows (the keyring, still stopped, has not stored its token).
TEST(UnrecordedSignOutChild, DISABLED_SignsOut) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    const QString end = qEnvironmentVariable("CADREL_TEST_END");
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    Started started(place, qEnvironmentVariable("CADREL_TEST_SERVICE"));
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library; }));
    const bool killedEmptied =
        end == QLatin1String("kill emptied") || end == QLatin1String("kill signed in again");
    if (end == QLatin1String("hold") || killedEmptied) {
        // A folder holding something where the record's second place is: no file goes there
        // either. Put there only now: whatever stands there is read as a removal owed.
        const QString fallback = TokenKeeper::fallbackMarkerOf(Started::markerIn(place));
        ASSERT_TRUE(QDir().mkpath(fallback) && cadrel::test::replaceFileBytes(fallback + "/kept", "kept"));
    }
    if (end == QLatin1String("kill")) {
        QObject::connect(&started.api(), &cadrel::core::APIClient::tokenKeepingChanged,
                         [] { ::kill(::getpid(), SIGKILL); });
    } else if (end == QLatin1String("kill unrecorded")) {
        static QtMessageHandler told = nullptr;
        told = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.startsWith(QLatin1String("Keyring: the sign-out's pending removal could not be recorded")))
                ::kill(::getpid(), SIGKILL);
            if (told)
                told(type, context, message);
        });
    } else {
        keyring.stop();
        keyring.leaveStopped();
    }
    started.signOut();
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    QLabel* settingsNotice = started.window->rootView()->preferencesNotice();
    EXPECT_TRUE(waitUntil([&] { return settingsNotice->isVisible(); }));
    EXPECT_TRUE(settingsNotice->text().startsWith("Cadrel could not save your settings"))
        << settingsNotice->text().toStdString();
    if (end == QLatin1String("quit")) {
        // Recorded beside the folder: the words the screen says hold after a quit too.
        ASSERT_TRUE(waitUntil([&] {
            return started.says("Cadrel removes it as soon as the keyring answers, and does not use it meanwhile.");
        }));
        ASSERT_TRUE(QFileInfo::exists(TokenKeeper::fallbackMarkerOf(Started::markerIn(place))));
    } else {
        ASSERT_TRUE(waitUntil([&] {
            return started.says("Cadrel could not note it on this computer") &&
                   started.says("Cadrel does not quit until the keyring has removed it.");
        })) << started.notice()->text().toStdString();
    }
    if (killedEmptied) {
        const QString file = place + "/Cadrel.store";
        cadrel::core::LibraryStore& store = *started.app->services()->libraryStore();
        ASSERT_TRUE(waitUntil([&] { return !store.emptyingRuns() && !cadrel::core::OwedWipe::owed(file); }));
        if (end == QLatin1String("kill signed in again")) {
            started.signInThroughTheScreen(otherUser, otherPassword);
            ASSERT_TRUE(waitUntil(
                [&] { return started.content() == Content::library && store.allPrompts(true).size() == 1; }));
            ASSERT_TRUE(started.api().isKeepingToken());
        }
        ::kill(::getpid(), SIGKILL);
    }
    bool waitShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!waitShown && modal && modal->objectName() == QLatin1String("signOutQuitWait")) {
            waitShown = true;
            keyring.resume();
        }
    });
    watch.start(20);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    if (end == QLatin1String("hold")) {
        EXPECT_TRUE(waitShown);
        EXPECT_FALSE(started.api().isKeepingToken());
        EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
    } else {
        EXPECT_FALSE(waitShown);
    }
}

TEST(UnrecordedSignOut, AKillRightAfterSigningOutStartsSignedOut) {
    for (const char* end : {"kill", "kill unrecorded"}) {
        for (const Obstruction& obstruction : obstructions) {
            SCOPED_TRACE(obstruction.what);
            SCOPED_TRACE(end);
            QTemporaryDir place;
            FakeService service;
            const FakeService::Account account = service.addSignedInUser(user, password);
            service.addPrompt(account.userId, {{"title", "Ilse's prompt"}, {"prompt", "Text"}});
            ASSERT_FALSE(KeychainHelper::saveToken(account.token));
            std::unique_ptr<SmallDisk> disk;
            ASSERT_TRUE(obstruction.make(place.path(), disk));

            ASSERT_EQ(runSignOut(place.path(), service, end), QProcess::CrashExit)
                << "the program ended before it was killed";
            // The keyring was never asked: only the record beside the folder, or the library's owed
            // emptying, holds the sign-out.
            ASSERT_EQ(KeychainHelper::loadToken(), account.token);
            expectSignedOutWithNothingOwed(place.path(), service, account.token);
            EXPECT_EQ(cadrel::test::filesHolding(place.path(), "Ilse's prompt"), QStringList());
        }
    }
}

TEST(UnrecordedSignOut, AQuitWhileTheKeyringIsStoppedStartsSignedOut) {
    for (const Obstruction& obstruction : obstructions) {
        SCOPED_TRACE(obstruction.what);
        QTemporaryDir place;
        FakeService service;
        const FakeService::Account account = service.addSignedInUser(user, password);
        ASSERT_FALSE(KeychainHelper::saveToken(account.token));
        std::unique_ptr<SmallDisk> disk;
        ASSERT_TRUE(obstruction.make(place.path(), disk));

        KeyringDaemon keyring;
        ASSERT_TRUE(keyring.found());
        EXPECT_EQ(runSignOut(place.path(), service, "quit"), QProcess::NormalExit);
        keyring.resume();
        ASSERT_EQ(KeychainHelper::loadToken(), account.token);
        expectSignedOutWithNothingOwed(place.path(), service, account.token);
    }
}

TEST(UnrecordedSignOut, WithNowhereToRecordItTheQuitWaitsForTheKeyring) {
    QTemporaryDir place;
    FakeService service;
    const FakeService::Account account = service.addSignedInUser(user, password);
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));
    ASSERT_TRUE(cadrel::test::replaceFileBytes(place.filePath("config"), "not a folder"));

    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    EXPECT_EQ(runSignOut(place.path(), service, "hold"), QProcess::NormalExit);
    keyring.resume();
    EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
    QDir(TokenKeeper::fallbackMarkerOf(Started::markerIn(place.path()))).removeRecursively();
    expectSignedOutWithNothingOwed(place.path(), service, account.token);
}

// With nowhere beside the preferences to record the sign-out, a kill after the library's emptying
// and before the keyring removed the token starts signed out: the library's record of the sign-out
// lasts until the keyring has removed it.
TEST(UnrecordedSignOut, AKillAfterTheEmptyingWhileTheKeyringHoldsTheTokenStartsSignedOut) {
    QTemporaryDir place;
    FakeService service;
    const FakeService::Account account = service.addSignedInUser(user, password);
    service.addPrompt(account.userId, {{"title", "Ilse's prompt"}, {"prompt", "Text"}});
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));
    ASSERT_TRUE(cadrel::test::replaceFileBytes(place.filePath("config"), "not a folder"));

    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    ASSERT_EQ(runSignOut(place.path(), service, "kill emptied"), QProcess::CrashExit)
        << "the program ended before it was killed";
    keyring.resume();
    ASSERT_EQ(KeychainHelper::loadToken(), account.token);
    QDir(TokenKeeper::fallbackMarkerOf(Started::markerIn(place.path()))).removeRecursively();
    const QString file = place.filePath("Cadrel.store");
    EXPECT_TRUE(cadrel::core::OwedWipe::signOutOwed(file));
    expectSignedOutWithNothingOwed(place.path(), service, account.token);
    // Ended once the keyring removed the token.
    EXPECT_FALSE(cadrel::core::OwedWipe::signOutOwed(file));
    EXPECT_EQ(cadrel::test::filesHolding(place.path(), "Ilse's prompt"), QStringList());
}

// The same kill after another account signed in, its token not yet stored by the keyring: the
// next start is signed out and never sends the signed-out token the keyring still holds. Had the
// keyring stored the newer token before the kill, that start keeps the newer session.
TEST(UnrecordedSignOut, AKillAfterSigningInAgainBeforeTheKeyringStoredTheTokenStartsSignedOut) {
    QTemporaryDir place;
    FakeService service;
    const FakeService::Account account = service.addSignedInUser(user, password);
    service.addPrompt(account.userId, {{"title", "Ilse's prompt"}, {"prompt", "Text"}});
    const FakeService::Account other = service.addSignedInUser(otherUser, otherPassword);
    service.addPrompt(other.userId, {{"title", "Hana's prompt"}, {"prompt", "Text"}});
    ASSERT_FALSE(KeychainHelper::saveToken(account.token));
    ASSERT_TRUE(cadrel::test::replaceFileBytes(place.filePath("config"), "not a folder"));

    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    ASSERT_EQ(runSignOut(place.path(), service, "kill signed in again"), QProcess::CrashExit)
        << "the program ended before it was killed";
    keyring.resume();
    ASSERT_EQ(KeychainHelper::loadToken(), account.token);
    QString signedIn;
    for (const cadrel::test::FakeRequest& request : service.requests()) {
        const QByteArray bearer = request.header("Authorization");
        if (bearer.startsWith("Bearer ") && bearer != "Bearer " + account.token.toUtf8())
            signedIn = QString::fromUtf8(bearer.mid(7));
    }
    ASSERT_FALSE(signedIn.isEmpty());
    QDir(TokenKeeper::fallbackMarkerOf(Started::markerIn(place.path()))).removeRecursively();
    const QString file = place.filePath("Cadrel.store");
    const QString record = cadrel::core::OwedWipe::recordBeside(file);
    const QByteArray recorded = cadrel::test::fileBytes(record);
    EXPECT_FALSE(recorded.contains(signedIn.toUtf8()));

    expectTheNextStartSignedOut(place.path(), service, account.token);
    EXPECT_FALSE(QFileInfo::exists(record));

    // The newer sign-in's write landed before the kill.
    ASSERT_TRUE(cadrel::test::replaceFileBytes(record, recorded));
    ASSERT_FALSE(KeychainHelper::saveToken(signedIn));
    service.clearRequests();
    Started next(place.path(), service.baseUrl().toString());
    ASSERT_TRUE(waitUntil([&] { return next.content() == Content::library && !QFileInfo::exists(record); }));
    EXPECT_EQ(next.api().currentToken(), signedIn);
    EXPECT_EQ(KeychainHelper::loadToken(), signedIn);
    for (const cadrel::test::FakeRequest& request : service.requests())
        EXPECT_NE(request.header("Authorization"), "Bearer " + account.token.toUtf8())
            << request.path.constData();
}
