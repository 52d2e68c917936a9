#pragma once

#include "app/sidebar/CollectionDropPosition.h"
#include "core/store/CachedCollection.h"

#include <QObject>

namespace cadrel::core {
class LocalWrites;
}

namespace cadrel::app {

class AppSettings;
class LibraryWindowState;

// The collection tree's actions: expanding (a preference), moving and deleting collections (local
// first, through LocalWrites). Operations never name a provisional (negative) collection id.
class CollectionActions : public QObject {
    Q_OBJECT

public:
    CollectionActions(core::LocalWrites& writes, AppSettings& settings, LibraryWindowState& window,
                      QObject* parent = nullptr);

    void toggleExpanded(qint64 id);
    // False when the drop is refused (onto itself or a descendant, or an unknown collection); then
    // nothing changes. Otherwise returns at once, with a drain started.
    bool moveCollection(qint64 draggedId, qint64 targetId, CollectionDropPosition position);
    // Moves the collection to the trash; its children stay as they are.
    void deleteCollection(const core::CachedCollectionPtr& collection);

private:
    core::LocalWrites& m_writes;
    AppSettings& m_settings;
    LibraryWindowState& m_window;
};

} // namespace cadrel::app
