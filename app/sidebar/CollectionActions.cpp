#include "app/sidebar/CollectionActions.h"

#include "app/library/LibraryWindowState.h"
#include "app/settings/AppSettings.h"
#include "app/sidebar/CollectionMove.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

#include <QDateTime>
#include <QUuid>

namespace cadrel::app {

using core::CachedCollectionPtr;
using core::WriteOp;
using core::WriteOpKind;

CollectionActions::CollectionActions(core::LibraryStore& store, AppSettings& settings,
                                     LibraryWindowState& window, DrainRequest drain, QObject* parent)
    : QObject(parent), m_store(store), m_settings(settings), m_window(window), m_drain(std::move(drain)) {}

void CollectionActions::toggleExpanded(qint64 id) {
    QSet<qint64> expanded = m_settings.expandedCollectionIDs();
    if (!expanded.remove(id))
        expanded.insert(id);
    m_settings.setExpandedCollectionIDs(expanded);
}

bool CollectionActions::moveCollection(qint64 draggedId, qint64 targetId, CollectionDropPosition position) {
    const CollectionTree tree(m_store.allCollections());
    const CollectionMovePlan plan =
        CollectionMove::plan(tree, draggedId, targetId, position, m_settings.expandedCollectionIDs());
    if (!plan.accepted)
        return false;
    if (plan.expandTarget)
        m_settings.setExpandedCollectionIDs(m_settings.expandedCollectionIDs() + QSet<qint64>{targetId});

    try {
        m_store.transaction([&] {
            for (const CollectionMovePlan::Change& change : plan.changes) {
                const CachedCollectionPtr collection = tree.find(change.id);
                collection->setParentId(change.parentId);
                collection->setSortOrder(change.sortOrder);
                if (CollectionMove::isProvisional(change.id))
                    continue;
                m_store.enqueue(std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::collectionUpdate,
                                                          change.id, change.payload(), std::nullopt));
            }
        });
    } catch (const core::StoreError&) {
        // The move is rolled back as a whole; the tree keeps showing the stored order.
    }
    m_drain();
    return true;
}

QCoro::Task<void> CollectionActions::deleteCollection(CachedCollectionPtr collection) {
    const qint64 id = collection->id();
    try {
        m_store.transaction([&] {
            collection->setDeletedAt(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            if (!CollectionMove::isProvisional(id))
                m_store.enqueue(std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::collectionDelete,
                                                          id, QJsonObject{}, std::nullopt));
        });
    } catch (const core::StoreError&) {
        // Rolled back as a whole: the collection stays live and nothing is queued.
    }
    if (m_window.selectedCollectionID() == id)
        m_window.setSelectedCollectionID(std::nullopt);
    co_await m_drain();
}

} // namespace cadrel::app
