#pragma once

#include "app/sidebar/CollectionDropPosition.h"
#include "app/sidebar/CollectionMovePlan.h"
#include "app/sidebar/CollectionTree.h"
#include "core/sync/LocalWrites.h"

#include <QSet>

namespace cadrel::app {

// Decides a collection drop: refuses a drop on the collection itself, on one of its descendants
// and of a collection that is not live; otherwise inserts the dragged collection among its new
// siblings and renumbers them from 1, listing only the collections whose values change.
class CollectionMove {
public:
    static CollectionMovePlan plan(const CollectionTree& tree, qint64 draggedId, qint64 targetId,
                                   CollectionDropPosition position, const QSet<qint64>& expanded);

    // Provisional collections (negative ids) exist only on this machine until the service has
    // created them; they are never moved and never become a parent.
    static bool isProvisional(qint64 id) { return core::LocalWrites::isProvisional(id); }

private:
    static qsizetype insertionIndex(const QList<core::CachedCollectionPtr>& siblings, qint64 targetId,
                                    CollectionDropPosition position);
};

} // namespace cadrel::app
