// A sign-out killed at any moment after the user asked for it ends signed out: the next start
// shows the sign-in screen, never sends the signed-out token, leaves none in the keyring, and no
// title of the account in any file (an emptying of the library the kill cut short is finished). The
// application runs as a program of its own inside the test's private Secret Service, and kills
// itself at one step of its sign-out, as a user's kill or a power cut would end it.
#include "core/api/APIClient.h"
#include "core/api/KeychainHelper.h"
#include "core/api/TokenKeeper.h"
#include "core/store/LibraryStore.h"
#include "core/sync/StoreEraseRetry.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/FakeService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/WaitUntil.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

using cadrel::core::KeychainHelper;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::Started;
using cadrel::test::waitUntil;

namespace {

const QString user = QStringLiteral("hale");
const QString password = QStringLiteral("hale-password");

// The steps of a sign-out, each a moment the program can be killed at, from the first the sign-out
// does: what it calls them, and the signal that comes at that moment.
const QStringList steps = {"token dropped",  "sync stopped", "store emptied",
                           "session ending", "signed out",   "sign-in screen shown"};

} // namespace

// Run by the case below as a program of its own: signed in with the token the keyring holds and its
// library pulled, it signs out and kills itself at the step named in CADREL_TEST_KILL_AT.
TEST(SignOutKilledChild, DISABLED_SignsOutAndIsKilled) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    const QString step = qEnvironmentVariable("CADREL_TEST_KILL_AT");
    Started started(place, qEnvironmentVariable("CADREL_TEST_SERVICE"));
    cadrel::app::RootServices& services = *started.app->services();
    ASSERT_TRUE(waitUntil([&] {
        return started.content() == Content::library && !services.libraryStore()->allPrompts(true).isEmpty();
    }));
    const auto killAt = [&step](const char* name) {
        return [&step, name] {
            if (step == QLatin1String(name))
                ::kill(::getpid(), SIGKILL);
        };
    };
    QObject::connect(&started.api(), &cadrel::core::APIClient::tokenKeepingChanged, killAt("token dropped"));
    QObject::connect(services.sync(), &cadrel::core::SyncCoordinator::accountEnded, killAt("sync stopped"));
    QObject::connect(services.libraryStore(), &cadrel::core::LibraryStore::changed, killAt("store emptied"));
    QObject::connect(&started.auth(), &cadrel::core::AuthService::sessionEnding, killAt("session ending"));
    QObject::connect(&started.auth(), &cadrel::core::AuthService::isAuthenticatedChanged,
                     killAt("signed out"));
    started.signOut();
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    killAt("sign-in screen shown")();
}

TEST(SignOutKilled, EveryNextStartIsSignedOutWithNoTokenInTheKeyring) {
    for (const QString& step : steps) {
        SCOPED_TRACE(step.toStdString());
        QTemporaryDir place;
        FakeService service;
        const FakeService::Account account = service.addSignedInUser(user, password);
        for (int i = 0; i < 5; ++i)
            service.addPrompt(account.userId, {{"title", QStringLiteral("Hale %1").arg(i)},
                                               {"prompt", QStringLiteral("Text of Hale %1").arg(i)}});
        ASSERT_FALSE(KeychainHelper::saveToken(account.token));

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CADREL_TEST_PLACE", place.path());
        environment.insert("CADREL_TEST_SERVICE", service.baseUrl().toString());
        environment.insert("CADREL_TEST_KILL_AT", step);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests",
                     "--gtest_filter=SignOutKilledChild.DISABLED_SignsOutAndIsKilled"});
        ASSERT_TRUE(child.waitForFinished(120'000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the program ended before it was killed";

        service.clearRequests();
        Started next(place.path(), service.baseUrl().toString());
        ASSERT_TRUE(waitUntil([&] { return next.content() == Content::signIn; }));
        ASSERT_TRUE(waitUntil([&] { return !next.api().isKeepingToken(); }));
        EXPECT_EQ(next.api().currentToken(), std::nullopt);
        EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(
            cadrel::core::TokenKeeper::owedRemovalMarkerBeside(place.filePath("config/prefs.json"))));
        for (const cadrel::test::FakeRequest& request : service.requests())
            EXPECT_NE(request.header("Authorization"), "Bearer " + account.token.toUtf8())
                << request.path.constData();
        // An emptying the kill left owed goes on on a thread of its own from the start.
        ASSERT_TRUE(waitUntil([&] { return !next.app->services()->eraseRetry()->owed(); }));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(cadrel::test::filesHolding(place.path(), QStringLiteral("Hale %1").arg(i).toUtf8()),
                      QStringList());
    }
}
