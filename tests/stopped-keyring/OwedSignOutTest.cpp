// A sign-out the keyring has not carried out when the user signs in again: whatever is killed when,
// and however late the keyring answers, the application's next start and the share program never
// use the signed-out token and never remove the newer one. The program runs inside a private
// Secret Service; its daemon is stopped to hold the keyring's answers back.
#include "core/api/APIClient.h"
#include "core/api/KeychainHelper.h"
#include "core/api/TokenKeeper.h"
#include "share-extension/ShareSheetModel.h"
#include "tests/stopped-keyring/KeyringApplication.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

using cadrel::core::KeychainHelper;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::JobTimeout;
using cadrel::test::KeyringDaemon;
using cadrel::test::Started;
using cadrel::test::waitUntil;
using namespace std::chrono_literals;

namespace {

const QString user = QStringLiteral("gwen");
const QString password = QStringLiteral("gwen-password");

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void keepInKeyring(const std::optional<QString>& token) {
    if (!token) {
        KeychainHelper::deleteToken();
        return;
    }
    ASSERT_FALSE(KeychainHelper::saveToken(*token));
}

// Every request that carried `token`; with `sharedOnly`, those the share program sent.
QList<cadrel::test::FakeRequest> sentWith(const FakeService& service, const QString& token,
                                          bool sharedOnly = false) {
    QList<cadrel::test::FakeRequest> sent;
    for (const cadrel::test::FakeRequest& request : service.requests())
        if (request.header("Authorization") == "Bearer " + token.toUtf8() &&
            (!sharedOnly || request.header("User-Agent").startsWith("CadrelMacShareExtension/")))
            sent.append(request);
    return sent;
}

// What the application left when it was killed after signing out and in again while the keyring
// was stopped: its marker (as that run wrote it), the signed-out token and the newer one. The
// application runs as a program of its own (the case below), so that the kill ends a real process
// and whatever of its keyring calls had not gone out is lost with it.
struct KilledAfterSigningInAgain {
    QTemporaryDir place;
    FakeService service;
    FakeService::Account account = service.addSignedInUser(user, password);
    QString signedOut = account.token;
    QString signedIn;
    QString marker = cadrel::core::TokenKeeper::owedRemovalMarkerBeside(place.filePath("config/prefs.json"));
    QByteArray record;

    // `earlierRecord`: the signed-out session is one an earlier version recorded as owed (a bare
    // marker), the application starting with it while the keyring is stopped.
    explicit KilledAfterSigningInAgain(bool earlierRecord) {
        KeyringDaemon keyring;
        EXPECT_TRUE(keyring.found());
        keepInKeyring(signedOut);
        if (earlierRecord) {
            EXPECT_TRUE(writeFile(marker, "owed\n"));
        }

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CADREL_TEST_PLACE", place.path());
        environment.insert("CADREL_TEST_SERVICE", service.baseUrl().toString());
        if (earlierRecord)
            environment.insert("CADREL_TEST_EARLIER_RECORD", "1");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests",
                     "--gtest_filter=OwedSignOutChild.DISABLED_SignsOutAndInAgainAndIsKilled"});
        EXPECT_TRUE(child.waitForFinished(120'000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the program ended before it was killed";
        keyring.resume();
        // Answered after whatever the killed program had sent to the keyring.
        (void)KeychainHelper::loadToken();

        for (const cadrel::test::FakeRequest& request : service.requests()) {
            const QByteArray bearer = request.header("Authorization");
            if (bearer.startsWith("Bearer ") && bearer != "Bearer " + signedOut.toUtf8())
                signedIn = QString::fromUtf8(bearer.mid(7));
        }
        EXPECT_FALSE(signedIn.isEmpty());
        record = readFile(marker);
        EXPECT_TRUE(QFileInfo::exists(marker));
        EXPECT_FALSE(record.contains(signedOut.toUtf8()));
        EXPECT_FALSE(record.contains(signedIn.toUtf8()));
    }

    // The state the kill left, with `kept` in the keyring: which of the killed program's keyring
    // calls landed before it died.
    void restore(const std::optional<QString>& kept) {
        ASSERT_TRUE(writeFile(marker, record));
        keepInKeyring(kept);
        service.clearRequests();
    }

    struct Case {
        const char* landed;
        std::optional<QString> kept;
        bool newerSession;
    };
    QList<Case> cases() const {
        return {{"the new sign-in's write", signedIn, true},
                {"nothing", signedOut, false},
                {"only the sign-out's removal", std::nullopt, false}};
    }
};

// The next start: the newer session is taken up and kept; a signed-out token is never sent and
// leaves the keyring; either way nothing is owed afterwards.
void expectTheNextStartSettles(KilledAfterSigningInAgain& killed) {
    for (const auto& c : killed.cases()) {
        SCOPED_TRACE(c.landed);
        killed.restore(c.kept);
        Started next(killed.place.path(), killed.service.baseUrl().toString());
        const Content expected = c.newerSession ? Content::library : Content::signIn;
        ASSERT_TRUE(
            waitUntil([&] { return next.content() == expected && !QFileInfo::exists(killed.marker); }));
        ASSERT_TRUE(waitUntil([&] { return !next.api().isKeepingToken(); }));
        EXPECT_EQ(next.api().currentToken(), c.newerSession ? std::optional(killed.signedIn) : std::nullopt);
        EXPECT_EQ(KeychainHelper::loadToken(),
                  c.newerSession ? std::optional(killed.signedIn) : std::nullopt);
        EXPECT_TRUE(sentWith(killed.service, killed.signedOut).isEmpty());
    }
}

// A share meanwhile: sent with the newer session's token, or refused as "Session expired" with
// the signed-out one; the keyring is left as it was (the application's start settles it).
void expectAShareMeanwhileUsesOnlyTheNewerSession(KilledAfterSigningInAgain& killed) {
    qputenv("CRAPIBaseURL", killed.service.baseUrl().toString().toUtf8());
    QNetworkAccessManager network;
    for (const auto& c : killed.cases()) {
        SCOPED_TRACE(c.landed);
        killed.restore(c.kept);
        cadrel::app::ShareSheetModel model({network, {}, killed.marker});
        QSignalSpy saved(&model, &cadrel::app::ShareSheetModel::saved);
        model.setInitialText(QStringLiteral("shared"));
        cadrel::test::awaitTask(model.save());
        if (c.newerSession) {
            EXPECT_EQ(model.error(), std::nullopt);
            EXPECT_EQ(saved.size(), 1);
            EXPECT_EQ(sentWith(killed.service, killed.signedIn).size(), 1);
        } else {
            EXPECT_EQ(model.error(), "Session expired");
            EXPECT_EQ(saved.size(), 0);
            EXPECT_EQ(killed.service.requestCount(), 0);
        }
        EXPECT_EQ(KeychainHelper::loadToken(), c.kept);
        EXPECT_EQ(readFile(killed.marker), killed.record);
    }
    qunsetenv("CRAPIBaseURL");
}

} // namespace

// Run by KilledAfterSigningInAgain as a program of its own. Signed in with the token the keyring
// holds (or starting with an earlier version's record that a removal is owed), it signs out while
// the keyring is stopped, signs in again, and kills itself once the newer session was answered.
TEST(OwedSignOutChild, DISABLED_SignsOutAndInAgainAndIsKilled) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    const bool earlierRecord = qEnvironmentVariableIsSet("CADREL_TEST_EARLIER_RECORD");
    JobTimeout timeout(300ms);
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    if (earlierRecord) {
        keyring.stop();
        keyring.leaveStopped();
    }
    Started started(place, qEnvironmentVariable("CADREL_TEST_SERVICE"));
    if (!earlierRecord) {
        ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library; }));
        keyring.stop();
        keyring.leaveStopped();
        started.signOut();
    }
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    QSignalSpy answered(&started.api(), &cadrel::core::APIClient::sessionAnswered);
    started.signInThroughTheScreen(user, password);
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::library && !answered.isEmpty(); }));
    ::kill(::getpid(), SIGKILL);
}

TEST(OwedSignOut, AStartAfterAKillWhileSigningInAgainKeepsOnlyTheNewerSession) {
    KilledAfterSigningInAgain killed(false);
    expectTheNextStartSettles(killed);
}

TEST(OwedSignOut, AShareAfterAKillWhileSigningInAgainSendsOnlyWithTheNewerSession) {
    KilledAfterSigningInAgain killed(false);
    expectAShareMeanwhileUsesOnlyTheNewerSession(killed);
}

// A record an earlier version wrote names no token: whatever was kept then is owed, but a sign-in
// made since is not.
TEST(OwedSignOut, AnEarlierVersionsRecordSparesASignInMadeSince) {
    KilledAfterSigningInAgain killed(true);
    expectTheNextStartSettles(killed);
    expectAShareMeanwhileUsesOnlyTheNewerSession(killed);
}

// The share program started while the running application signs in again and the keyring is
// only now answering: whichever it reads first, it sends only with the newer token and leaves it
// kept; the application's session and its next start go on with it.
TEST(OwedSignOut, AShareWhileTheApplicationSignsInAgainLeavesTheNewerTokenKept) {
    KeyringDaemon keyring;
    ASSERT_TRUE(keyring.found());
    QTemporaryDir place;
    FakeService service;
    const FakeService::Account account = service.addSignedInUser(user, password);
    keepInKeyring(account.token);
    const QString marker =
        cadrel::core::TokenKeeper::owedRemovalMarkerBeside(place.filePath("config/prefs.json"));
    std::optional<Started> running;
    running.emplace(place.path(), service.baseUrl().toString());
    ASSERT_TRUE(waitUntil([&] { return running->content() == Content::library; }));

    keyring.stop();
    running->signOut();
    ASSERT_TRUE(waitUntil([&] { return running->content() == Content::signIn; }));
    running->signInThroughTheScreen(user, password);
    ASSERT_TRUE(waitUntil([&] { return running->content() == Content::library; }));
    const std::optional<QString> signedIn = running->api().currentToken();
    ASSERT_TRUE(signedIn && signedIn != account.token);
    ASSERT_TRUE(QFileInfo::exists(marker));

    keyring.resume();
    QNetworkAccessManager network;
    cadrel::app::ShareSheetModel model({network, {}, marker});
    model.setInitialText(QStringLiteral("shared"));
    cadrel::test::awaitTask(model.save());
    EXPECT_TRUE(model.error() == std::nullopt || model.error() == "Session expired")
        << model.error()->toStdString();
    EXPECT_TRUE(sentWith(service, account.token, true).isEmpty());
    EXPECT_EQ(sentWith(service, *signedIn, true).size(), model.error() ? 0 : 1);

    ASSERT_TRUE(waitUntil([&] { return !running->api().isKeepingToken() && !QFileInfo::exists(marker); }));
    EXPECT_EQ(KeychainHelper::loadToken(), signedIn);
    EXPECT_EQ(running->api().currentToken(), signedIn);

    running.reset();
    Started next(place.path(), service.baseUrl().toString());
    ASSERT_TRUE(waitUntil([&] { return next.content() == Content::library; }));
    EXPECT_EQ(next.api().currentToken(), signedIn);
}
