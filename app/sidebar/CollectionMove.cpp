/*
 * Works out what a collection drop would change, without changing the tree. A refused drop returns
 * the plan in its default state, with accepted false; an accepted one may still list no changes
 * when everything already sits in place.
 */
#include "app/sidebar/CollectionMove.h"

#include <algorithm>

namespace cadrel::app {

using core::CachedCollectionPtr;

CollectionMovePlan CollectionMove::plan(const CollectionTree& tree, qint64 draggedId, qint64 targetId,
                                        CollectionDropPosition position, const QSet<qint64>& expanded) {
    CollectionMovePlan result;
    const CachedCollectionPtr target = tree.find(targetId);
    const CachedCollectionPtr dragged = tree.find(draggedId);
    // Moving a collection under its own descendant would close a loop of parent links.
    if (draggedId == targetId || !target || !dragged || tree.hasAncestor(targetId, draggedId))
        return result;

    // Beside a target, the dragged collection takes the target's parent, so a drop next to a root
    // makes it a root.
    const std::optional<qint64> newParent =
        position == CollectionDropPosition::into ? std::optional<qint64>(targetId) : target->parentId();
    if (isProvisional(draggedId) || (newParent && isProvisional(*newParent)))
        return result;

    // The dragged collection is left out first, so a move within one parent neither duplicates it
    // nor shifts the index.
    QList<CachedCollectionPtr> siblings = tree.children(newParent, draggedId);
    siblings.insert(insertionIndex(siblings, targetId, position), dragged);

    result.accepted = true;
    result.newParent = newParent;
    result.expandTarget = position == CollectionDropPosition::into && !expanded.contains(targetId);
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        const CachedCollectionPtr& sibling = siblings.at(i);
        const qint64 order = i + 1;
        // With A, B, C at 1, 2, 3, dropping C before B gives A, C, B: A is skipped, C gets 2 and B
        // gets 3.
        if (sibling->parentId() == newParent && sibling->sortOrder() == order)
            continue;
        result.changes.append({sibling->id(), newParent, order});
    }
    return result;
}

qsizetype CollectionMove::insertionIndex(const QList<CachedCollectionPtr>& siblings, qint64 targetId,
                                         CollectionDropPosition position) {
    const qsizetype count = siblings.size();
    if (position == CollectionDropPosition::into)
        return count;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [targetId](const CachedCollectionPtr& c) { return c->id() == targetId; });
    // A target missing from the list puts the dragged collection last.
    if (found == siblings.end())
        return count;
    const qsizetype index = (found - siblings.begin()) + (position == CollectionDropPosition::after ? 1 : 0);
    return std::clamp<qsizetype>(index, 0, count);
}

} // namespace cadrel::app
