#include "core/store/StoreDiskSync.h"

#include <QPromise>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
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
    bool running = false;
    std::vector<Waiter> waiters;
};

StoreDiskSync::StoreDiskSync(const LibraryStoreConfig& store)
    : m_logPath(store.isInMemory() ? QString() : store.storage.filePath + QStringLiteral("-wal")),
      m_state(std::make_shared<State>()) {}

QFuture<void> StoreDiskSync::sync() {
    return waitFor(true);
}

QFuture<void> StoreDiskSync::reportedCommitsSynced() {
    return waitFor(false);
}

void StoreDiskSync::syncSoon() {
    if (m_logPath.isEmpty())
        return;
    const std::lock_guard lock(m_state->mutex);
    ++m_state->requested;
    if (std::exchange(m_state->running, true))
        return;
    // Runs until no request is left uncovered: the commits made during one sync share the next.
    QThreadPool::globalInstance()->start([state = m_state, path = m_logPath.toLocal8Bit()] {
        for (;;) {
            quint64 covered = 0;
            {
                const std::lock_guard lock(state->mutex);
                if (state->synced == state->requested) {
                    state->running = false;
                    return;
                }
                covered = state->requested;
            }
            syncFile(path);
            std::vector<State::Waiter> done;
            {
                const std::lock_guard lock(state->mutex);
                state->synced = covered;
                std::erase_if(state->waiters, [&](State::Waiter& waiter) {
                    if (waiter.request > covered)
                        return false;
                    done.push_back(std::move(waiter));
                    return true;
                });
            }
            for (const State::Waiter& waiter : done)
                waiter.promise->finish();
        }
    });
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
