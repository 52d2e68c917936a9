#pragma once

#include "core/store/CachedCollection.h"

#include <QList>
#include <QSet>

#include <optional>

namespace cadrel::app {

// One visible row of the collection tree.
struct CollectionTreeNode {
    core::CachedCollectionPtr collection;
    int depth = 0;
    bool hasChildren = false;
    bool isExpanded = false;
};

// Builds the sidebar's collection tree from the live collections and answers questions about
// their parent links. Siblings are ordered by sortOrder, then by id; a collection whose parent is
// not among the given ones is shown nowhere, together with its subtree.
class CollectionTree {
public:
    explicit CollectionTree(QList<core::CachedCollectionPtr> collections);

    const QList<core::CachedCollectionPtr>& collections() const { return m_collections; }
    core::CachedCollectionPtr find(qint64 id) const;

    // The children of `parent` (roots when absent) in sibling order, leaving out `excluding`.
    QList<core::CachedCollectionPtr> children(std::optional<qint64> parent,
                                              std::optional<qint64> excluding = std::nullopt) const;
    bool hasChildren(qint64 id) const;

    // The rows to draw, depth first: every root, and the children of each expanded row.
    QList<CollectionTreeNode> visibleNodes(const QSet<qint64>& expanded) const;

    // Every collection once, each parent followed by its subtree (siblings in sibling order): the
    // roots' trees, then the subtrees whose parent is not among the collections, then any left on a
    // loop of parent links.
    QList<core::CachedCollectionPtr> inTreeOrder() const;

    // Whether `ancestorId` is found walking up the parents of `id` (not counting `id` itself);
    // the walk ends at a parent that is not among the collections, and never loops.
    bool hasAncestor(qint64 id, qint64 ancestorId) const;

    static void sortSiblings(QList<core::CachedCollectionPtr>& siblings);

private:
    void appendSubtree(const core::CachedCollectionPtr& collection, int depth, const QSet<qint64>& expanded,
                       QList<CollectionTreeNode>& nodes) const;

    QList<core::CachedCollectionPtr> m_collections;
};

} // namespace cadrel::app
