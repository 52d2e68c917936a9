#pragma once

#include "core/store/LibraryStoreConfig.h"

#include <QFuture>
#include <QString>

#include <memory>

namespace cadrel::core {

// Brings a store file's committed transactions to the disk away from the main thread. The store
// commits without waiting for the disk (its write-ahead log is synced by SQLite only when it is
// folded back into the file); this syncs the log on a worker thread: soon after a commit, and on
// demand for whoever must know a commit is durable before acting on it (the outbox, before it
// sends an operation). One sync of a file runs at a time; the commits reported while it runs share
// the next one.
class StoreDiskSync {
public:
    // The log of the store's file ("<file>-wal"); nothing to sync for a store in memory.
    explicit StoreDiskSync(const LibraryStoreConfig& store);

    // Syncs everything committed before this call, by anyone; the future finishes once it is on
    // the disk.
    QFuture<void> sync();
    // Reports a commit and asks for a sync soon; commits reported before a sync starts share it.
    void syncSoon();
    // Finishes once every commit reported with syncSoon() is on the disk: joins the sync those
    // commits started instead of making another.
    QFuture<void> reportedCommitsSynced();

private:
    struct State;

    QFuture<void> waitFor(bool everything);

    QString m_logPath;
    std::shared_ptr<State> m_state;
};

} // namespace cadrel::core
