#include "core/store/StoreDiskSync.h"

#include <QPromise>
#include <QThreadPool>

#include <sqlite3.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <utility>
#include <vector>

namespace cadrel::core {
namespace {

// Syncing through a descriptor of our own flushes the file's data whoever wrote it. A log that does
// not exist (nothing committed since it was folded back and removed) has nothing to sync.
void syncFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

// A log this many times the fold threshold makes the next writer wait for a fold.
constexpr int kHardLimitFactor = 8;
// Copying passes a fold makes while commits keep coming in before it copies the last ones with the
// writers' turn held.
constexpr int kPassesBeforeHoldingWriters = 4;

} // namespace

// Requests are numbered; a sync covers every request made before it started.
struct StoreDiskSync::State {
    struct Waiter {
        quint64 request;
        std::shared_ptr<QPromise<void>> promise;
    };

    std::mutex mutex;
    quint64 requested = 0;
    quint64 synced = 0;
    bool stopping = false;
    std::condition_variable syncWanted;
    std::vector<Waiter> waiters;

    // Folding. The writers' turn is held by the committing connection around each write
    // transaction, and by a fold only to start the log over.
    std::mutex writeTurn;
    int foldPages = 0;
    std::atomic<int> logPages = 0;
    std::atomic<quint64> commits = 0;
    // Under mutex:
    bool folding = false;
    bool foldAgain = false;
    quint64 foldsDone = 0;
    std::condition_variable foldEnded;
    std::vector<std::shared_ptr<QPromise<void>>> foldWaiters;
    // The fold's own connection, used by one fold at a time.
    sqlite3* folder = nullptr;

    ~State() {
        if (folder)
            sqlite3_close(folder);
    }

    // The pages a log may hold before the next writer waits for a fold.
    int hardLimitPages() const { return foldPages * kHardLimitFactor; }
    bool overHardLimit() const { return logPages.load() > hardLimitPages(); }

    void fold(const QByteArray& filePath);
    bool openFolder(const QByteArray& filePath);
    void syncUntilStopped(const QByteArray& logPath);
};

bool StoreDiskSync::State::openFolder(const QByteArray& filePath) {
    if (folder)
        return true;
    // No busy handler: a fold that would have to wait for a lock gives up and is tried again after
    // a later commit.
    // A connection learns that the file keeps a log when it first reads it; until then it has no
    // log to fold.
    if (sqlite3_open_v2(filePath.constData(), &folder, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(folder, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    sqlite3_close(folder);
    folder = nullptr;
    return false;
}

// A passive pass copies the log into the file (and syncs both) without keeping anyone waiting. The
// log can start over only once every frame is in the file: when a commit came in during the pass,
// another pass copies it. With the writers' turn held, the last step copies nothing more, unless
// commits raced every pass (then it copies the last ones itself), and leaves the log to start over
// at the next commit. Its file keeps its blocks (see foldFor()): the commits after a fold write over
// blocks the file already has, so the disk sync that follows each of them only writes data. A log
// emptied instead grows again block by block, and every sync of it then also commits the file
// system's journal, which holds up the commits appending to it meanwhile (an import's, one per
// request). The cost: a commit long after the last one may read back a page the kernel dropped from
// memory, as the frames straddle pages.
// A reader still using frames of the log keeps it from starting over; a later fold tries again.
void StoreDiskSync::State::fold(const QByteArray& filePath) {
    if (!openFolder(filePath))
        return;
    for (int pass = 1;; ++pass) {
        const quint64 before = commits.load();
        int logged = 0;
        int copied = 0;
        if (sqlite3_wal_checkpoint_v2(folder, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) !=
                SQLITE_OK ||
            copied < logged)
            return;
        const std::lock_guard turn(writeTurn);
        if (commits.load() != before && pass < kPassesBeforeHoldingWriters)
            continue;
        if (sqlite3_wal_checkpoint_v2(folder, nullptr, SQLITE_CHECKPOINT_RESTART, &logged, &copied) ==
            SQLITE_OK)
            logPages = 0;
        return;
    }
}

StoreDiskSync::StoreDiskSync(const LibraryStoreConfig& store)
    : m_logPath(store.isInMemory() ? QString() : store.storage.filePath + QStringLiteral("-wal")),
      m_filePath(store.isInMemory() ? QString() : store.storage.filePath),
      m_state(std::make_shared<State>()) {
    m_state->foldPages = std::max(1, store.logFoldPages);
}

StoreDiskSync::~StoreDiskSync() {
    if (m_folded)
        sqlite3_wal_hook(m_folded, nullptr, nullptr);
    if (m_syncThread.joinable()) {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->stopping = true;
        }
        m_state->syncWanted.notify_one();
        m_syncThread.join();
    }
}

void StoreDiskSync::foldFor(sqlite3* connection) {
    if (m_filePath.isEmpty() || !connection)
        return;
    m_folded = connection;
    // A log that starts over keeps its file's blocks for the commits that follow (fold()), as many
    // as the log may grow to before a writer waits for a fold; one grown past that (a reader held
    // an old snapshot) is cut back to it.
    sqlite3_stmt* pageSize = nullptr;
    if (sqlite3_prepare_v2(connection, "PRAGMA page_size", -1, &pageSize, nullptr) == SQLITE_OK &&
        sqlite3_step(pageSize) == SQLITE_ROW) {
        const qint64 frameBytes = sqlite3_column_int64(pageSize, 0) + 24;
        const qint64 limit = 32 + qint64(m_state->hardLimitPages()) * frameBytes;
        sqlite3_exec(connection, QByteArray("PRAGMA journal_size_limit = " + QByteArray::number(limit)),
                     nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(pageSize);
    // Replaces SQLite's automatic fold, which is itself such a hook; what is left is the count of
    // the log's pages after each commit.
    sqlite3_wal_hook(
        connection,
        [](void* state, sqlite3*, const char*, int pages) {
            auto* s = static_cast<State*>(state);
            s->logPages = pages;
            ++s->commits;
            return SQLITE_OK;
        },
        m_state.get());
}

// The fold waited for is one that starts from now on: one running already may have met a reader
// that is gone by now.
std::unique_lock<std::mutex> StoreDiskSync::writeTurn() {
    if (m_state->overHardLimit()) {
        std::unique_lock lock(m_state->mutex);
        const quint64 next = m_state->foldsDone + (m_state->folding ? 2 : 1);
        lock.unlock();
        startFold();
        lock.lock();
        m_state->foldEnded.wait(lock, [&] { return m_state->foldsDone >= next; });
    }
    return std::unique_lock(m_state->writeTurn);
}

// A fold asked for while one runs makes that one fold again when it ends.
void StoreDiskSync::startFold() {
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->folding) {
            m_state->foldAgain = true;
            return;
        }
        m_state->folding = true;
    }
    QThreadPool::globalInstance()->start([state = m_state, path = m_filePath.toLocal8Bit()] {
        for (bool again = true; again;) {
            state->fold(path);
            std::vector<std::shared_ptr<QPromise<void>>> waiters;
            {
                const std::lock_guard lock(state->mutex);
                again = std::exchange(state->foldAgain, false);
                state->folding = again;
                ++state->foldsDone;
                if (!again)
                    waiters.swap(state->foldWaiters);
            }
            state->foldEnded.notify_all();
            for (const auto& waiter : waiters)
                waiter->finish();
        }
    });
}

QFuture<void> StoreDiskSync::foldSettled() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->folding) {
            m_state->foldWaiters.push_back(std::move(promise));
            return done;
        }
    }
    promise->finish();
    return done;
}

QFuture<void> StoreDiskSync::sync() {
    return waitFor(true);
}

QFuture<void> StoreDiskSync::reportedCommitsSynced() {
    return waitFor(false);
}

void StoreDiskSync::syncSoon() {
    if (m_logPath.isEmpty())
        return;
    if (m_folded && m_state->logPages.load() >= m_state->foldPages)
        startFold();
    {
        const std::lock_guard lock(m_state->mutex);
        ++m_state->requested;
        if (!m_syncThread.joinable())
            m_syncThread = std::thread(
                [state = m_state, path = m_logPath.toLocal8Bit()] { state->syncUntilStopped(path); });
    }
    m_state->syncWanted.notify_one();
}

// Runs a sync whenever one is asked for that the last did not cover: the commits made during one
// sync share the next. Stopping leaves nobody waiting: what was asked for is synced first.
void StoreDiskSync::State::syncUntilStopped(const QByteArray& logPath) {
    pthread_setname_np(pthread_self(), "store-sync");
    for (;;) {
        quint64 covered = 0;
        {
            std::unique_lock lock(mutex);
            syncWanted.wait(lock, [this] { return stopping || synced != requested; });
            if (synced == requested)
                return;
            covered = requested;
        }
        syncFile(logPath);
        std::vector<Waiter> done;
        {
            const std::lock_guard lock(mutex);
            synced = covered;
            std::erase_if(waiters, [&](Waiter& waiter) {
                if (waiter.request > covered)
                    return false;
                done.push_back(std::move(waiter));
                return true;
            });
        }
        for (const Waiter& waiter : done)
            waiter.promise->finish();
    }
}

// everything: a commit made elsewhere (not reported here) must be covered too, so the request is
// one of its own, which only a sync starting from now on covers.
QFuture<void> StoreDiskSync::waitFor(bool everything) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    if (m_logPath.isEmpty()) {
        promise->finish();
        return done;
    }
    {
        const std::lock_guard lock(m_state->mutex);
        if (!everything && m_state->synced == m_state->requested) {
            promise->finish();
            return done;
        }
        const quint64 request = m_state->requested + (everything ? 1 : 0);
        m_state->waiters.push_back({request, promise});
        if (!everything)
            return done; // the sync the last reported commit asked for is running or about to
    }
    syncSoon();
    return done;
}

} // namespace cadrel::core
