#pragma once

#include "app/sidebar/CollectionDropPosition.h"
#include "app/sidebar/DrainRequest.h"
#include "core/store/CachedCollection.h"

#include <QObject>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

class AppSettings;
class LibraryWindowState;

// The collection tree's local-first writes: expanding, moving and deleting collections. Each
// change of the cache is committed together with its outbox operations in one transaction, then
// the outbox is drained. Operations never name a provisional (negative) collection id.
class CollectionActions : public QObject {
    Q_OBJECT

public:
    CollectionActions(core::LibraryStore& store, AppSettings& settings, LibraryWindowState& window,
                      DrainRequest drain, QObject* parent = nullptr);

    void toggleExpanded(qint64 id);
    // False when the drop is refused (onto itself or a descendant, or an unknown collection); then
    // nothing changes. Otherwise returns at once, with a drain started.
    bool moveCollection(qint64 draggedId, qint64 targetId, CollectionDropPosition position);
    // Moves the collection to the trash; its children stay as they are. Ends with the drain.
    QCoro::Task<void> deleteCollection(core::CachedCollectionPtr collection);

private:
    core::LibraryStore& m_store;
    AppSettings& m_settings;
    LibraryWindowState& m_window;
    DrainRequest m_drain;
};

} // namespace cadrel::app
