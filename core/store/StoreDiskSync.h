#pragma once

#include "core/store/LibraryStoreConfig.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace cadrel::core {

// Brings a store file's committed transactions to the disk away from the main thread. The store
// commits without waiting for the disk (its write-ahead log is synced by SQLite only when it is
// folded back into the file); this syncs the log on a thread of its own: soon after a commit, and
// on demand for whoever must know a commit is durable before acting on it (the outbox, before it
// sends an operation). The thread does nothing else, so a sync never waits behind other work (a
// shared pool's threads may all be decoding, parsing or reading for seconds): a commit is on the
// disk at most the rest of the running sync plus one more after it is made. One sync of a file
// runs at a time; the commits reported while it runs share the next one.
//
// It also folds the log back into the file on a worker thread. SQLite would fold it inside
// whichever commit passes its threshold, on the committing thread, and wait there for the disk.
// Here a fold copies the log while commits go on, then takes the writers' turn for the instant it
// takes to start the log over from its beginning, which can only happen when every frame is in the
// file and no commit came in between. A log grown far past the threshold (commits kept racing the
// fold, or a reader held an old snapshot) makes the next writer wait for a fold. The fold runs in
// the shared pool: it makes nothing durable (the log's sync does), and on the sync's thread a long
// fold would hold back the syncs queued behind it.
class StoreDiskSync {
public:
    // The log of the store's file ("<file>-wal"); nothing to sync or fold for a store in memory.
    explicit StoreDiskSync(const LibraryStoreConfig& store);
    ~StoreDiskSync();
    StoreDiskSync(const StoreDiskSync&) = delete;
    StoreDiskSync& operator=(const StoreDiskSync&) = delete;

    // Folds this connection's log here from now on instead of in its commits. The connection must
    // take writeTurn() around each write transaction, and outlive this object.
    void foldFor(sqlite3* connection);
    // Held by the connection given to foldFor() for the length of each write transaction. When the
    // log has grown past its hard limit it first waits for a fold to be tried.
    std::unique_lock<std::mutex> writeTurn();

    // Syncs everything committed before this call, by anyone; the future finishes once it is on
    // the disk.
    QFuture<void> sync();
    // Reports a commit and asks for a sync soon; commits reported before a sync starts share it.
    // Starts a fold when the log has grown past its threshold.
    void syncSoon();
    // Finishes once every commit reported with syncSoon() is on the disk: joins the sync those
    // commits started instead of making another.
    QFuture<void> reportedCommitsSynced();
    // Finishes once no fold is running. A writer of many large commits in a row waits for it
    // between two, so the fold finds the gap it needs to start the log over.
    QFuture<void> foldSettled();

private:
    struct State;

    QFuture<void> waitFor(bool everything);
    void startFold();

    QString m_logPath;
    QString m_filePath;
    sqlite3* m_folded = nullptr;
    std::shared_ptr<State> m_state;
    // Started by the first sync asked for; ends, once every sync asked for is done, with this.
    std::thread m_syncThread;
};

} // namespace cadrel::core
