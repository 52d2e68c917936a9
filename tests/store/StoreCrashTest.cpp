#include "core/store/LibraryStore.h"
#include "tests/store/StoreFixture.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace cadrel::core;
using cadrel::test::promptRecord;

// The crash test runs this test binary again as a child that commits edits with their outbox
// operations until it is killed. The child's only test is selected with a filter and an
// environment variable naming the store file.
namespace {

constexpr const char* kChildVariable = "CADREL_STORE_CRASH_CHILD";
constexpr const char* kCommittedMark = "committed ";
constexpr int kPromptCount = 7;
constexpr int kChildCommitLimit = 100000;

qint64 targetOf(qint64 seq) {
    return 1 + seq % kPromptCount;
}

QString bodyOf(qint64 seq) {
    return QString("body of edit %1 ").arg(seq).repeated(40);
}

qint64 highestSeq(LibraryStore& store) {
    qint64 highest = 0;
    for (const WriteOpPtr& op : store.allWriteOps())
        highest = std::max(highest, qint64(op->payload().value("seq").toInteger()));
    return highest;
}

// One local edit as the application makes it: the cached prompt changes and its write is queued,
// both in one unit of work.
void commitEdit(LibraryStore& store, qint64 seq) {
    store.transaction([&] {
        const qint64 id = targetOf(seq);
        if (!store.prompt(id))
            store.upsertFromServer(promptRecord(id));
        const CachedPromptPtr prompt = store.prompt(id);
        prompt->setTitle(QString("edit %1").arg(seq));
        prompt->setPromptText(bodyOf(seq));
        prompt->setSyncState(SyncState::pendingUpdate);
        prompt->setLocalModifiedAt(QDateTime::currentDateTimeUtc());
        store.enqueue(std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptUpdate, id,
                                                QJsonObject{{"seq", seq}}, std::nullopt));
        if (seq % 5 == 0)
            store.setMetadata(QString::number(seq), "lastFifth");
    });
}

class StoreCrashTest : public cadrel::test::StoreFixture {
protected:
    // Starts a writer over the store, lets it report `commits` commits, then kills it with
    // SIGKILL somewhere inside the edits that follow. Returns the last commit it reported.
    qint64 runAndKill(int commits) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, storePath());
        // A killed child cannot remove its throw-away home; let it make that home in our folder.
        env.insert("TMPDIR", dirPath());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=StoreCrashChild.WriteUntilKilled"});
        EXPECT_TRUE(child.waitForStarted(30000));
        qint64 reported = 0;
        int seen = 0;
        while (seen < commits && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(30000))
                break;
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith(kCommittedMark)) {
                    reported = line.mid(qstrlen(kCommittedMark)).toLongLong();
                    ++seen;
                }
            }
        }
        child.kill();
        EXPECT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child must die by the signal";
        EXPECT_GE(seen, commits) << child.readAllStandardError().toStdString();
        return reported;
    }

    // Every edit in the store has its operation and every operation its edit; nothing reported
    // as committed is missing.
    void expectConsistent(qint64 reported) {
        auto store = openStore();
        QList<qint64> seqs;
        QHash<qint64, qint64> latestByPrompt;
        for (const WriteOpPtr& op : store->allWriteOps()) {
            const qint64 seq = op->payload().value("seq").toInteger();
            seqs << seq;
            ASSERT_EQ(op->targetId(), targetOf(seq));
            latestByPrompt[targetOf(seq)] = std::max(latestByPrompt.value(targetOf(seq)), seq);
        }
        std::sort(seqs.begin(), seqs.end());
        const qint64 highest = seqs.isEmpty() ? 0 : seqs.last();
        ASSERT_GE(highest, reported);
        for (qsizetype i = 0; i < seqs.size(); ++i)
            ASSERT_EQ(seqs[i], i + 1) << "operations must be gap-free";

        ASSERT_EQ(store->allPrompts().size(), latestByPrompt.size());
        for (const CachedPromptPtr& prompt : store->allPrompts()) {
            const qint64 seq = latestByPrompt.value(prompt->id());
            EXPECT_EQ(prompt->title(), QString("edit %1").arg(seq));
            EXPECT_EQ(prompt->promptText(), bodyOf(seq));
            EXPECT_EQ(prompt->syncState(), SyncState::pendingUpdate);
        }
        const qint64 fifth = highest - highest % 5;
        EXPECT_EQ(store->metadata("lastFifth"), fifth ? std::optional(QString::number(fifth)) : std::nullopt);
    }
};

} // namespace

TEST(StoreCrashChild, WriteUntilKilled) {
    const QString path = qEnvironmentVariable(kChildVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "the crash test's child; runs only when started by it";
    LibraryStore store(LibraryStoreConfig::onDisk(path));
    qint64 seq = highestSeq(store);
    for (int i = 0; i < kChildCommitLimit; ++i) {
        commitEdit(store, ++seq);
        std::printf("%s%lld\n", kCommittedMark, static_cast<long long>(seq));
        std::fflush(stdout);
    }
}

TEST_F(StoreCrashTest, KilledWriterLeavesEveryCommittedEditWithItsOperation) {
    QRandomGenerator random(20261212);
    qint64 reported = 0;
    for (int round = 0; round < 30; ++round) {
        const qint64 lastReported = runAndKill(int(random.bounded(1, 40)));
        ASSERT_GT(lastReported, reported);
        reported = lastReported;
        SCOPED_TRACE(round);
        expectConsistent(reported);
        if (HasFatalFailure())
            return;
    }
}
