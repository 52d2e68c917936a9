#pragma once

#include "app/playground/PlaygroundHistoryEntry.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace cadrel::app {

// The last 20 Playground runs, newest first, as one JSON array (the "pm_playground_history" form)
// in its own file in the data folder. Every call reads the file afresh and writes it whole
// (atomically), so there is no copy to keep in step. The store posts nothing: the run and the
// history popover post "CadrelPlaygroundHistoryChanged".
class PlaygroundHistoryStore {
public:
    static constexpr int limit = 20;
    static constexpr const char* key = "pm_playground_history";

    explicit PlaygroundHistoryStore(QString path = defaultPath());
    // $XDG_DATA_HOME/cadrel/pm_playground_history.json
    static QString defaultPath();

    // Empty when nothing is stored or any part of the document does not read.
    QList<PlaygroundHistoryEntry> load() const;
    void save(const QList<PlaygroundHistoryEntry>& entries) const;
    QList<PlaygroundHistoryEntry> append(const PlaygroundHistoryEntry& entry) const;
    QList<PlaygroundHistoryEntry> remove(const QUuid& id) const;
    void clear() const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace cadrel::app
