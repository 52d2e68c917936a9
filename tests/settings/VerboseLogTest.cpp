// Verbose logging: the debug categories of sync, network and store go to the log file only while
// it is on, with no token in it, and the diagnostics export takes the file along.
#include "app/settings/VerboseLog.h"
#include "app/settings/Diagnostics.h"
#include "core/api/APIClient.h"
#include "core/api/NetworkLog.h"
#include "core/api/PromptCounts.h"
#include "core/models/Prompt.h"
#include "core/models/SharedPromptMetadata.h"
#include "core/store/StoreLog.h"
#include "core/sync/SyncLog.h"
#include "tests/support/FakeService.h"
#include "tests/support/SignedInClient.h"

#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

// A missing file reads as an empty string, so a check that some text is absent means something
// only beside one that finds text in the same log.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class VerboseLogTest : public ::testing::Test {
protected:
    // Logging is switched for the whole process. TearDown also runs after a failed assertion, so
    // the next test starts with it off, and it comes before the members are destroyed, while the
    // temporary folder still exists.
    void TearDown() override { app::VerboseLog::setEnabled(false); }
    QTemporaryDir dir;
    // Initialized from dir, so it must stay declared after it. The state/cadrel folders do not
    // exist yet; turning logging on has to create them.
    QString path = dir.filePath("state/cadrel/cadrel.log");
};

TEST_F(VerboseLogTest, CategoriesGoToTheFileOnlyWhileOn) {
    for (const QLoggingCategory* category : {&core::lcSync(), &core::lcNetwork(), &core::lcStore()})
        EXPECT_FALSE(category->isDebugEnabled()) << category->categoryName();
    qCDebug(core::lcSync) << "before";

    app::VerboseLog::setEnabled(true, path);
    for (const QLoggingCategory* category : {&core::lcSync(), &core::lcNetwork(), &core::lcStore()})
        EXPECT_TRUE(category->isDebugEnabled()) << category->categoryName();
    qCDebug(core::lcSync) << "pull started";
    qCDebug(core::lcStore) << "committed";
    // Sent through the default category, so the file takes more than the three debug categories.
    // It carries two kinds of secret, a bearer token and a key with its own prefix, and both must
    // be masked.
    qWarning("failed with Bearer abc.def and sk-or-v1-123");
    app::VerboseLog::setEnabled(false);
    qCDebug(core::lcSync) << "after";
    EXPECT_FALSE(core::lcSync().isDebugEnabled());

    const QString log = readAll(path);
    EXPECT_TRUE(log.contains("debug cadrel.sync: pull started")) << log.toStdString();
    EXPECT_TRUE(log.contains("debug cadrel.store: committed"));
    EXPECT_TRUE(log.contains("Bearer [redacted]"));
    EXPECT_FALSE(log.contains("abc.def") || log.contains("v1-123"));
    EXPECT_FALSE(log.contains("before") || log.contains("after"));
    // The group and other read bits must both be clear, since the log may tell what the user did.
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

// A request is logged by method, path and status: never its token, and no path segment that may be
// a secret (a share token here).
TEST_F(VerboseLogTest, RequestsAreLoggedWithoutSecrets) {
    FakeService fake;
    const FakeService::Account account = fake.addSignedInUser();
    auto api = signedInClient(fake, account.token);
    app::VerboseLog::setEnabled(true, path);
    // Not shared: a 404, logged all the same.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        // The lambda holds the captured references and lives until waitFor returns, so the
        // coroutine can use them after co_await. An exception from the 404 is caught here because
        // it would otherwise end the test before the log is read.
        try {
            co_await api->getSharedPrompt("SecretShareTok3n");
        } catch (const std::exception&) {
        }
    }());
    QCoro::waitFor(api->getPromptCounts());
    app::VerboseLog::setEnabled(false);
    const QString log = readAll(path);
    // The share token's segment is replaced by a single ellipsis character, while the rest of the
    // path stays readable.
    EXPECT_TRUE(log.contains(QString::fromUtf8("cadrel.network: GET /api/share/\u2026 -> 404")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("cadrel.network: GET /api/prompts/counts -> 200")) << log.toStdString();
    EXPECT_FALSE(log.contains("SecretShareTok3n"));
    EXPECT_FALSE(log.contains(account.token));
}

TEST_F(VerboseLogTest, TheDiagnosticsExportTakesTheLogAlong) {
    const QString exported = dir.filePath("out/cadrel-diagnostics.json");
    QDir().mkpath(dir.filePath("out"));
    // An empty result means no failure, whether or not anything was copied, so the file itself is
    // checked as well. The copy takes the name of the export with .log in place of .json.
    EXPECT_EQ(app::Diagnostics::copyLog(path, exported), QString()) << "no log yet: nothing to copy";
    EXPECT_FALSE(QFile::exists(dir.filePath("out/cadrel-diagnostics.log")));
    app::VerboseLog::setEnabled(true, path);
    qCDebug(core::lcSync) << "pull finished";
    app::VerboseLog::setEnabled(false);
    EXPECT_EQ(app::Diagnostics::copyLog(path, exported), QString());
    EXPECT_TRUE(readAll(dir.filePath("out/cadrel-diagnostics.log")).contains("pull finished"));
}

} // namespace
} // namespace cadrel::test
