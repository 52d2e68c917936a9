#pragma once

#include "app/playground/PlaygroundHistoryEntry.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>

class QThreadPool;

namespace cadrel::app {

// The last 20 Playground runs, newest first, as one JSON array (the "pm_playground_history" form)
// in its own file in the data folder. Every call reads the file afresh and writes it whole
// (atomically), so there is no copy to keep in step. The store posts nothing: the run and the
// history popover post "CadrelPlaygroundHistoryChanged". A run's entry is appended on a thread of
// the store's own (the document holds up to 20 whole answers, megabytes to read and write); every
// other call first waits for the appends still being written, so all see them in order.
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

private:
    static QList<PlaygroundHistoryEntry> loadFrom(const QString& path);
    static void saveTo(const QString& path, const QList<PlaygroundHistoryEntry>& entries);
    static QList<PlaygroundHistoryEntry> appendTo(const QString& path, const PlaygroundHistoryEntry& entry);
    void awaitWrites() const;

    QString m_path;
    // One thread, so appends are written in the order asked for.
    std::unique_ptr<QThreadPool> m_writer;
};

} // namespace cadrel::app
