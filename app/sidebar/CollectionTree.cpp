/*
 * Answers ordering and ancestry questions over a flat list of collections linked by parent ids.
 * visibleNodes walks down from the roots through children and appendSubtree and stops at collapsed
 * rows, while inTreeOrder also reaches collections that no root leads to. hasAncestor walks the
 * other way, upwards through find. The list must hold no null entries, since they are dereferenced
 * unchecked.
 */
#include "app/sidebar/CollectionTree.h"

#include <QHash>

#include <algorithm>

namespace cadrel::app {

using core::CachedCollectionPtr;

CollectionTree::CollectionTree(QList<CachedCollectionPtr> collections)
    : m_collections(std::move(collections)) {}

// A linear scan: the first match wins, and an unknown id gives null.
CachedCollectionPtr CollectionTree::find(qint64 id) const {
    for (const CachedCollectionPtr& collection : m_collections) {
        if (collection->id() == id)
            return collection;
    }
    return nullptr;
}

void CollectionTree::sortSiblings(QList<CachedCollectionPtr>& siblings) {
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const CachedCollectionPtr& a, const CachedCollectionPtr& b) {
                         if (a->sortOrder() != b->sortOrder())
                             return a->sortOrder() < b->sortOrder();
                         // The id settles equal sort orders, so the result does not depend on the
                         // order in which the list arrived.
                         return a->id() < b->id();
                     });
}

QList<CachedCollectionPtr> CollectionTree::children(std::optional<qint64> parent,
                                                    std::optional<qint64> excluding) const {
    QList<CachedCollectionPtr> result;
    for (const CachedCollectionPtr& collection : m_collections) {
        // Two absent optionals compare equal, so an absent parent selects the roots; an absent
        // `excluding` equals no id and leaves nothing out.
        if (collection->parentId() == parent && collection->id() != excluding)
            result.append(collection);
    }
    sortSiblings(result);
    return result;
}

bool CollectionTree::hasChildren(qint64 id) const {
    return std::any_of(m_collections.begin(), m_collections.end(),
                       [id](const CachedCollectionPtr& c) { return c->parentId() == id; });
}

QList<CollectionTreeNode> CollectionTree::visibleNodes(const QSet<qint64>& expanded) const {
    QList<CollectionTreeNode> nodes;
    for (const CachedCollectionPtr& root : children(std::nullopt))
        appendSubtree(root, 0, expanded, nodes);
    return nodes;
}

QList<CachedCollectionPtr> CollectionTree::inTreeOrder() const {
    // All ids are gathered first, because a parent may come later in the list than its child.
    QSet<qint64> ids;
    ids.reserve(m_collections.size());
    for (const CachedCollectionPtr& collection : m_collections)
        ids.insert(collection->id());
    // Each list of children is gathered once, so a library of many collections is ordered in one
    // pass rather than one scan per collection.
    QHash<qint64, QList<CachedCollectionPtr>> childrenOf;
    QList<CachedCollectionPtr> tops;
    QList<CachedCollectionPtr> detached;
    for (const CachedCollectionPtr& collection : m_collections) {
        const std::optional<qint64> parent = collection->parentId();
        if (!parent)
            tops.append(collection);
        else if (!ids.contains(*parent))
            detached.append(collection);
        else
            childrenOf[*parent].append(collection);
    }
    for (QList<CachedCollectionPtr>& siblings : childrenOf)
        sortSiblings(siblings);
    sortSiblings(tops);
    sortSiblings(detached);
    // The whole list serves as a last set of starting points. Whatever the roots and detached
    // subtrees have reached is skipped below, so only collections on a loop, or hanging under one,
    // still start a walk here.
    QList<CachedCollectionPtr> everyone = m_collections;
    sortSiblings(everyone);
    tops += detached;
    tops += everyone;

    QList<CachedCollectionPtr> order;
    order.reserve(m_collections.size());
    QSet<qint64> placed;
    QList<CachedCollectionPtr> pending;
    for (const CachedCollectionPtr& top : std::as_const(tops)) {
        if (placed.contains(top->id()))
            continue;
        pending.append(top);
        while (!pending.isEmpty()) {
            const CachedCollectionPtr next = pending.takeLast();
            // A loop of parent links leads back to a collection already placed.
            if (placed.contains(next->id()))
                continue;
            placed.insert(next->id());
            order.append(next);
            // The stack is read from its end, so children go on in reverse: for A then B, B is
            // pushed first, and A with its whole subtree comes out before B.
            const QList<CachedCollectionPtr> children = childrenOf.value(next->id());
            for (auto child = children.crbegin(); child != children.crend(); ++child)
                pending.append(*child);
        }
    }
    return order;
}

void CollectionTree::appendSubtree(const CachedCollectionPtr& collection, int depth,
                                   const QSet<qint64>& expanded, QList<CollectionTreeNode>& nodes) const {
    const bool isExpanded = expanded.contains(collection->id());
    // Whether there are children is recorded for collapsed rows too, since their chevron depends
    // on it.
    nodes.append({collection, depth, hasChildren(collection->id()), isExpanded});
    if (!isExpanded)
        return;
    // Parent links reachable from a root cannot loop (each collection has one parent), so the
    // recursion ends.
    for (const CachedCollectionPtr& child : children(collection->id()))
        appendSubtree(child, depth + 1, expanded, nodes);
}

bool CollectionTree::hasAncestor(qint64 id, qint64 ancestorId) const {
    // An unknown id gives null here, so the walk does not start and the answer is false.
    CachedCollectionPtr current = find(id);
    QSet<qint64> visited;
    while (current && current->parentId()) {
        if (visited.contains(current->id()))
            return false; // a loop of parent links in the cache
        visited.insert(current->id());
        current = find(*current->parentId());
        // With 3 under 2 under 1, asking for ancestor 1 of 3 steps to 2, then to 1, and returns
        // true. A parent id that is not in the list ends the walk, even if it equals `ancestorId`.
        if (current && current->id() == ancestorId)
            return true;
    }
    return false;
}

} // namespace cadrel::app
