/*
 * Carries out what the user does in the collection tree. Expansion goes straight to the settings,
 * while moves and deletions go through the local writes, whose failures appear as a toast in the
 * library window. Moves are first planned against the stored tree, so a refused drop writes
 * nothing.
 */
#include "app/sidebar/CollectionActions.h"

#include "app/library-model/LibraryWindowState.h"
#include "app/settings/AppSettings.h"
#include "app/sidebar/CollectionMove.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"

namespace cadrel::app {

using core::CachedCollectionPtr;

CollectionActions::CollectionActions(core::LocalWrites& writes, AppSettings& settings,
                                     LibraryWindowState& window, QObject* parent)
    : QObject(parent), m_writes(writes), m_settings(settings), m_window(window) {}

void CollectionActions::toggleExpanded(qint64 id) {
    QSet<qint64> expanded = m_settings.expandedCollectionIDs();
    // remove() reports whether the id was there, so a single lookup decides between collapsing and
    // expanding.
    if (!expanded.remove(id))
        expanded.insert(id);
    m_settings.setExpandedCollectionIDs(expanded);
}

bool CollectionActions::moveCollection(qint64 draggedId, qint64 targetId, CollectionDropPosition position) {
    const CollectionTree tree(m_writes.store().allCollections());
    const CollectionMovePlan plan =
        CollectionMove::plan(tree, draggedId, targetId, position, m_settings.expandedCollectionIDs());
    if (!plan.accepted)
        return false;
    // The expansion is a preference outside the collections' transaction, so it stays even if the
    // commit below fails.
    if (plan.expandTarget)
        m_settings.setExpandedCollectionIDs(m_settings.expandedCollectionIDs() + QSet<qint64>{targetId});
    // A failed commit is rolled back as a whole; the tree keeps showing the stored order, and the
    // window says why.
    if (!m_writes.placeCollections(plan.changes))
        m_window.setImportToast(m_writes.lastError());
    // True means the drop was accepted; a failed commit is told through the toast alone.
    return true;
}

void CollectionActions::deleteCollection(const CachedCollectionPtr& collection) {
    // Taken before the write, so the comparison below does not depend on what deleting does to the
    // object.
    const qint64 id = collection->id();
    if (!m_writes.deleteCollection(collection)) {
        m_window.setImportToast(m_writes.lastError());
        return;
    }
    // A selection left on the deleted collection would point at something no longer in the tree.
    if (m_window.selectedCollectionID() == id)
        m_window.setSelectedCollectionID(std::nullopt);
}

} // namespace cadrel::app
