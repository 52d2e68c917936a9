#pragma once

#include "core/sync/SyncEngine.h"

#include <QList>
#include <QScrollArea>
#include <QString>

class QVBoxLayout;

namespace cadrel::core {
class ConflictResolver;
class LibraryStore;
} // namespace cadrel::core

namespace cadrel::app {

// The Sync pane's list of the conflicts the service reported: each record by name with the
// service's message, settled here with "Keep mine" or "Use server" (a collection has no other
// place to settle one). Follows the engine's conflicts; a choice that changes nothing says why.
class SyncConflictList : public QScrollArea {
    Q_OBJECT

public:
    struct Row {
        core::SyncEngine::ConflictKey key;
        QString name;
        QString message;
    };

    SyncConflictList(core::SyncEngine& sync, core::LibraryStore& store, core::ConflictResolver& resolver,
                     QWidget* parent = nullptr);

    // Newest first; a record the store no longer holds is named by its kind and id.
    static QList<Row> rows(const core::SyncEngine::Conflicts& conflicts, core::LibraryStore& store);

signals:
    // Why a choice changed nothing (empty once one worked).
    void failed(const QString& message);

private:
    void rebuild();
    QWidget* rowWidget(const Row& row);
    void useServer(core::SyncEngine::ConflictKey key);

    core::SyncEngine& m_sync;
    core::LibraryStore& m_store;
    core::ConflictResolver& m_resolver;
    QWidget* m_content;
    QVBoxLayout* m_rows;
};

} // namespace cadrel::app
