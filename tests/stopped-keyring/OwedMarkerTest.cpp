// Whatever stands where the sign-out's record of an owed removal belongs (a named pipe, a link to a
// device that never ends, a file far larger than any record) is not read: the window and the
// share program answer at once, and take it as a removal still owed, so the kept token is never
// used and the next start removes it.
#include "core/api/KeychainHelper.h"
#include "core/api/OwedTokenRemoval.h"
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

#include <functional>
#include <sys/stat.h>

using cadrel::core::KeychainHelper;
using cadrel::core::OwedTokenRemoval;
using cadrel::test::Content;
using cadrel::test::FakeService;
using cadrel::test::Started;
using cadrel::test::waitUntil;

namespace {

const QString user = QStringLiteral("ines");
const QString password = QStringLiteral("ines-password");

struct Standing {
    const char* what;
    std::function<bool(const QString& marker, const QString& kept)> make;
};

// Each thing put where the marker belongs. The large file reads as a record sparing the kept
// token, were it read: only its size tells it from a record.
const QList<Standing> standings = {
    {"a named pipe",
     [](const QString& marker, const QString&) {
         return ::mkfifo(QFile::encodeName(marker).constData(), 0600) == 0;
     }},
    {"a link to /dev/zero",
     [](const QString& marker, const QString&) { return QFile::link(QStringLiteral("/dev/zero"), marker); }},
    {"a file larger than any record",
     [](const QString& marker, const QString& kept) {
         QByteArray bytes = "owed\nsigned-in " + OwedTokenRemoval::fingerprint(kept) + '\n';
         for (int i = 0; bytes.size() <= 4 * OwedTokenRemoval::largestRecord; ++i)
             bytes += "signed-in " + OwedTokenRemoval::fingerprint(QString::number(i)) + '\n';
         QFile file(marker);
         return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
     }},
};

} // namespace

// Run by the case below as a program of its own, so a read that never ends fails the case instead
// of holding it: the share program's Save, then the application's start.
TEST(OwedMarkerChild, DISABLED_SharesAndStarts) {
    const QString place = qEnvironmentVariable("CADREL_TEST_PLACE");
    if (place.isEmpty())
        GTEST_SKIP();
    const QString service = qEnvironmentVariable("CADREL_TEST_SERVICE");
    qputenv("CRAPIBaseURL", service.toUtf8());
    QNetworkAccessManager network;
    cadrel::app::ShareSheetModel model({network, {}, Started::markerIn(place)});
    QSignalSpy saved(&model, &cadrel::app::ShareSheetModel::saved);
    model.setInitialText(QStringLiteral("shared"));
    cadrel::test::awaitTask(model.save());
    EXPECT_EQ(model.error(), "Session expired");
    EXPECT_EQ(saved.size(), 0);

    Started started(place, service);
    ASSERT_TRUE(waitUntil([&] { return started.content() == Content::signIn; }));
    ASSERT_TRUE(waitUntil([&] { return !started.api().isKeepingToken(); }));
    EXPECT_EQ(started.api().currentToken(), std::nullopt);
}

TEST(OwedMarker, AnythingButASmallFileIsARemovalStillOwedAndAnsweredAtOnce) {
    for (const Standing& standing : standings) {
        SCOPED_TRACE(standing.what);
        QTemporaryDir place;
        FakeService service;
        const FakeService::Account account = service.addSignedInUser(user, password);
        ASSERT_FALSE(KeychainHelper::saveToken(account.token));
        const QString marker = Started::markerIn(place.path());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).absolutePath()));
        ASSERT_TRUE(standing.make(marker, account.token));

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("CADREL_TEST_PLACE", place.path());
        environment.insert("CADREL_TEST_SERVICE", service.baseUrl().toString());
        child.setProcessEnvironment(environment);
        child.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=OwedMarkerChild.DISABLED_SharesAndStarts"});
        // Only a read that hangs comes near this.
        if (!child.waitForFinished(90'000)) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << "the share program or the start did not answer";
            continue;
        }
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        for (const cadrel::test::FakeRequest& request : service.requests())
            EXPECT_NE(request.header("Authorization"), "Bearer " + account.token.toUtf8())
                << request.path.constData();
        // The start removed the signed-out token, and with it the debt.
        EXPECT_EQ(KeychainHelper::loadToken(), std::nullopt);
        EXPECT_FALSE(QFileInfo(marker).exists() || QFileInfo(marker).isSymLink());
    }
}
