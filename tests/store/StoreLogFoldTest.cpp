#include "core/store/LibraryStore.h"
#include "tests/store/HeldPool.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/WaitUntil.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace cadrel::core;
using cadrel::test::HeldPool;
using cadrel::test::promptRecord;
using cadrel::test::waitUntil;

namespace {

constexpr int kGenerousMs = 120000;

qint64 sizeOf(const QString& path) {
    return QFileInfo(path).size();
}

QString bodyOf(qint64 id, int bytes) {
    const QString line = QStringLiteral("prompt %1 keeps its words. ").arg(id);
    return line.repeated(bytes / int(line.size()) + 1).left(bytes);
}

// One commit of one prompt with a body of `bytes`.
void commitPrompt(LibraryStore& store, qint64 id, int bytes) {
    store.upsertFromServer(promptRecord(id, "\"prompt\":\"" + bodyOf(id, bytes).toUtf8() + "\""));
}

// The frames the store's log holds since it last started over, asked of a connection of its own
// (which copies them into the file on the way: nothing a test looks at after it).
qint64 logFrames(const QString& path) {
    const QString name = QStringLiteral("frames");
    qint64 frames = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) && q.next())
            frames = q.value(1).toLongLong();
    }
    QSqlDatabase::removeDatabase(name);
    return frames;
}

bool finishes(const QFuture<void>& future) {
    return waitUntil([&] { return future.isFinished(); }, kGenerousMs);
}

void expectPromptsKept(LibraryStore& store, qint64 count, int bytes) {
    ASSERT_EQ(store.allPrompts().size(), count);
    for (qint64 id = 1; id <= count; ++id)
        EXPECT_EQ(store.prompt(id)->promptText(), bodyOf(id, bytes)) << id;
}

// A connection of another thread, reading the store file when asked: either in one read
// transaction kept open until told to end it (an old snapshot), or a short one per request.
class Reader {
public:
    explicit Reader(const QString& path) : m_thread([this, path] { run(path); }) {}
    ~Reader() {
        {
            const std::lock_guard lock(m_mutex);
            m_request = Request::stop;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Each returns the number of prompts the read saw, -1 when it failed.
    qint64 holdSnapshot() { return ask(Request::hold); }
    qint64 letGo() { return ask(Request::letGo); }
    qint64 read() { return ask(Request::read); }

private:
    enum class Request { none, hold, letGo, read, stop };

    qint64 ask(Request request) {
        std::unique_lock lock(m_mutex);
        m_request = request;
        m_answered = false;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(kGenerousMs), [this] { return m_answered; }))
            return -1;
        return m_answer;
    }

    void run(const QString& path) {
        const QString name = QStringLiteral("log-fold-reader");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
            const bool open = db.open();
            for (;;) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_request != Request::none; });
                const Request request = std::exchange(m_request, Request::none);
                if (request == Request::stop)
                    break;
                qint64 answer = -1;
                if (open) {
                    QSqlQuery q(db);
                    if (request == Request::letGo) {
                        answer = q.exec(QStringLiteral("COMMIT")) ? 0 : -1;
                    } else if (request == Request::read || q.exec(QStringLiteral("BEGIN"))) {
                        if (q.exec(QStringLiteral(
                                "SELECT count(*), sum(length(promptText)) FROM CachedPrompt")) &&
                            q.next())
                            answer = q.value(0).toLongLong();
                        q.finish();
                    }
                }
                m_answer = answer;
                m_answered = true;
                m_changed.notify_all();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Request m_request = Request::none;
    bool m_answered = false;
    qint64 m_answer = 0;
    std::thread m_thread;
};

class StoreLogFoldTest : public cadrel::test::StoreFixture {};

// The commits that pass the fold threshold only write the log: the file itself is written by the
// fold on a worker, which is held back here, and once it has run the log starts over.
TEST_F(StoreLogFoldTest, CommitsLeaveTheFoldToAWorker) {
    constexpr int bytes = 2 * 1024 * 1024;
    constexpr qint64 commits = 3; // past the fold threshold, well under the hard limit
    auto store = openStore();
    const qint64 fileBefore = sizeOf(storePath());
    {
        HeldPool pool;
        ASSERT_TRUE(pool.held());
        for (qint64 id = 1; id <= commits; ++id) {
            commitPrompt(*store, id, bytes);
            EXPECT_EQ(sizeOf(storePath()), fileBefore) << "after commit " << id;
        }
        EXPECT_GT(sizeOf(storePath() + "-wal"), commits * bytes);
        const QFuture<void> folded = store->logFolded();
        EXPECT_FALSE(folded.isFinished());
        pool.release();
        ASSERT_TRUE(finishes(folded));
    }
    EXPECT_GT(sizeOf(storePath()), fileBefore + commits * bytes);
    commitPrompt(*store, commits + 1, bytes);
    const qint64 frames = logFrames(storePath());
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 2 * bytes / 4096) << "the log did not start over";
    store.reset();
    expectPromptsKept(*openStore(), commits + 1, bytes);
}

// Commits keep coming with a reader connection open. While the reader holds an old snapshot the
// log cannot start over, and commits go on regardless; once it lets go, through rounds of commits
// and reads the log stays within its hard limit and the few commits a fold may take to catch up,
// and so does its file: the blocks it grew to under the snapshot are given back.
TEST_F(StoreLogFoldTest, LogStaysBoundedUnderSustainedCommits) {
    constexpr int bytes = 256 * 1024;
    constexpr int foldPages = 100; // the hard limit is some 3 MB of log
    constexpr qint64 heldRounds = 24;
    constexpr qint64 rounds = 120;
    LibraryStoreConfig config = LibraryStoreConfig::onDisk(storePath());
    config.logFoldPages = foldPages;
    auto store = std::make_unique<LibraryStore>(config);
    commitPrompt(*store, 1, bytes);
    Reader reader(storePath());
    ASSERT_EQ(reader.holdSnapshot(), 1);
    qint64 id = 1;
    while (id < heldRounds)
        commitPrompt(*store, ++id, bytes);
    const QFuture<void> settled = store->logFolded();
    ASSERT_TRUE(finishes(settled));
    const qint64 grown = sizeOf(storePath() + "-wal");
    EXPECT_GT(grown, (heldRounds - 1) * bytes) << "the log started over under the reader's snapshot";
    ASSERT_EQ(reader.letGo(), 0);

    constexpr qint64 frameBytes = 4096 + 24;
    constexpr qint64 framesPerCommit = bytes / 4096 + 8;
    constexpr qint64 bound = (8 * foldPages + 3 * framesPerCommit) * frameBytes;
    static_assert(bound < (heldRounds - 1) * bytes, "the bound must be below what the reader held");
    qint64 largest = 0;
    while (id < rounds) {
        commitPrompt(*store, ++id, bytes);
        ASSERT_EQ(reader.read(), id);
        largest = std::max(largest, sizeOf(storePath() + "-wal"));
    }
    EXPECT_LE(largest, bound);
    store.reset();
    expectPromptsKept(*openStore(), rounds, bytes);
}

} // namespace
