#pragma once

#include "app/playground/PlaygroundHistoryEntry.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class QThreadPool;

namespace cadrel::app {

// The last 20 Playground runs, newest first, as one JSON array (the "pm_playground_history" form)
// in its own file in the data folder. Every call reads the file afresh and writes it whole
// (atomically), so there is no copy to keep in step. The store posts nothing: the run and the
// history popover post "CadrelPlaygroundHistoryChanged". A run's entry is appended on a thread of
// the store's own (the document holds up to 20 whole answers, megabytes to read and write); every
// other call first waits for the appends still being written, so all see them in order.
// Entries a save could not write (a full disk) are kept in memory, read as the newest, and
// written with the next save that works; saveFailure() says why meanwhile.
class PlaygroundHistoryStore {
public:
    static constexpr int limit = 20;
    static constexpr const char* key = "pm_playground_history";

    explicit PlaygroundHistoryStore(QString path = defaultPath());
    // Waits for the appends still being written.
    ~PlaygroundHistoryStore();
    PlaygroundHistoryStore(const PlaygroundHistoryStore&) = delete;
    PlaygroundHistoryStore& operator=(const PlaygroundHistoryStore&) = delete;
    // $XDG_DATA_HOME/cadrel/pm_playground_history.json
    static QString defaultPath();

    // Empty when nothing is stored or any part of the document does not read.
    QList<PlaygroundHistoryEntry> load() const;
    void save(const QList<PlaygroundHistoryEntry>& entries) const;
    QList<PlaygroundHistoryEntry> append(const PlaygroundHistoryEntry& entry) const;
    // append() on the store's writer thread, after the appends asked for before it; the future
    // finishes once the entry is in the file.
    QFuture<void> appendLater(const PlaygroundHistoryEntry& entry) const;
    QList<PlaygroundHistoryEntry> remove(const QUuid& id) const;
    void clear() const;

    const QString& path() const { return m_path; }
    // Why the last save failed, in the user's words ("the disk is full"); nothing once one works
    // (or the history is cleared). Any thread.
    std::optional<QString> saveFailure() const;

private:
    struct Unsaved;

    static QList<PlaygroundHistoryEntry> loadFrom(const QString& path, Unsaved& unsaved);
    static void saveTo(const QString& path, const QList<PlaygroundHistoryEntry>& entries, Unsaved& unsaved);
    static QList<PlaygroundHistoryEntry> appendTo(const QString& path, const PlaygroundHistoryEntry& entry,
                                                  Unsaved& unsaved);
    void awaitWrites() const;

    QString m_path;
    // Shared with the writer's jobs.
    std::shared_ptr<Unsaved> m_unsaved;
    // One thread, so appends are written in the order asked for.
    std::unique_ptr<QThreadPool> m_writer;
};

} // namespace cadrel::app
