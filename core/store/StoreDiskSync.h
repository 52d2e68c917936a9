#pragma once

#include "core/store/LibraryStoreConfig.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>

namespace cadrel::core {

// Brings a store file's committed transactions to the disk away from the main thread. The store
// commits without waiting for the disk (its write-ahead log is synced by SQLite only when it is
// folded back into the file); this syncs the log on a worker thread: soon after a commit, and on
// demand for whoever must know a commit is durable before acting on it (the outbox, before it
// sends an operation).
class StoreDiskSync {
public:
    // The log of the store's file ("<file>-wal"); nothing to sync for a store in memory.
    explicit StoreDiskSync(const LibraryStoreConfig& store);

    // Syncs everything committed before this call; the future finishes once it is on the disk.
    QFuture<void> sync();
    // Asks for a sync after a commit; commits that come before a queued sync starts share it.
    void syncSoon();

private:
    QString m_logPath;
    std::shared_ptr<std::atomic<bool>> m_queued = std::make_shared<std::atomic<bool>>(false);
};

} // namespace cadrel::core
