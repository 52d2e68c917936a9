#include "core/store/StoreDiskSync.h"

#include <QPromise>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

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

StoreDiskSync::StoreDiskSync(const LibraryStoreConfig& store)
    : m_logPath(store.isInMemory() ? QString() : store.storage.filePath + QStringLiteral("-wal")) {}

QFuture<void> StoreDiskSync::sync() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    if (m_logPath.isEmpty()) {
        promise->finish();
        return done;
    }
    QThreadPool::globalInstance()->start([promise, path = m_logPath.toLocal8Bit()] {
        syncFile(path);
        promise->finish();
    });
    return done;
}

void StoreDiskSync::syncSoon() {
    if (m_logPath.isEmpty() || m_queued->exchange(true))
        return;
    QThreadPool::globalInstance()->start([queued = m_queued, path = m_logPath.toLocal8Bit()] {
        // Commits from here on need a sync of their own.
        queued->store(false);
        syncFile(path);
    });
}

} // namespace cadrel::core
