/*
 * Checks how a flat list of cached collections becomes the visible rows of a tree, and how a
 * dragged collection's id travels as JSON in mime data. The tree tests put collections in the
 * fixture's store, build a CollectionTree from live() and pass visibleNodes the set of expanded
 * ids; the result is flattened into Row values that compare and print simply. The payload test
 * needs no store and runs without the fixture.
 */
#include "app/sidebar/CollectionTree.h"
#include "app/sidebar/DraggedCollectionID.h"
#include "tests/sidebar/SidebarFixture.h"

#include <QMimeData>

namespace cadrel::test {
namespace {

using app::CollectionTree;
using app::CollectionTreeNode;

struct Row {
    qint64 id;
    int depth;
    bool hasChildren;
    bool isExpanded;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& r) {
        return out << "{" << r.id << " d" << r.depth << (r.hasChildren ? " parent" : "")
                   << (r.isExpanded ? " open" : "") << "}";
    }
};

// Reduces the nodes to ids and flags, so an expectation compares plain values instead of shared
// collection pointers, and a failure prints as, for example, {2 d1 parent open}.
std::vector<Row> rows(const QList<CollectionTreeNode>& nodes) {
    std::vector<Row> result;
    for (const CollectionTreeNode& node : nodes)
        result.push_back({node.collection->id(), node.depth, node.hasChildren, node.isExpanded});
    return result;
}

class CollectionTreeTest : public SidebarFixture {};

TEST_F(CollectionTreeTest, NoCollectionsNoRows) {
    EXPECT_TRUE(CollectionTree(live()).visibleNodes({}).isEmpty());
}

TEST_F(CollectionTreeTest, SiblingsOrderBySortOrderThenId) {
    // Added in the reverse of the expected order, so insertion order cannot pass for sorting. 10
    // and 20 share sortOrder 1, which leaves the id to decide between them.
    addCollection(30, "C", std::nullopt, 2);
    addCollection(20, "B", std::nullopt, 1);
    addCollection(10, "A", std::nullopt, 1);
    EXPECT_EQ(rows(CollectionTree(live()).visibleNodes({})),
              (std::vector<Row>{{10, 0, false, false}, {20, 0, false, false}, {30, 0, false, false}}));
}

TEST_F(CollectionTreeTest, ExpandedNodesShowTheirChildrenAtTheNextDepth) {
    addCollection(1, "Root", std::nullopt, 1);
    addCollection(2, "Child b", 1, 2);
    addCollection(3, "Child a", 1, 1);
    addCollection(4, "Grandchild", 2, 1);
    addCollection(5, "Other root", std::nullopt, 2);
    const CollectionTree tree(live());

    EXPECT_EQ(rows(tree.visibleNodes({})), (std::vector<Row>{{1, 0, true, false}, {5, 0, false, false}}));
    // An expanded node under a collapsed one stays hidden.
    EXPECT_EQ(rows(tree.visibleNodes({2})), (std::vector<Row>{{1, 0, true, false}, {5, 0, false, false}}));
    // 3 comes before 2 because its sortOrder is 1 against 2, and the subtree of 2 is finished
    // before the next root, 5, follows.
    EXPECT_EQ(rows(tree.visibleNodes({1, 2})), (std::vector<Row>{{1, 0, true, true},
                                                                 {3, 1, false, false},
                                                                 {2, 1, true, true},
                                                                 {4, 2, false, false},
                                                                 {5, 0, false, false}}));
}

TEST_F(CollectionTreeTest, OrphansAndTheirSubtreesAreHidden) {
    addCollection(1, "Root", std::nullopt, 1);
    const auto deleted = addCollection(2, "Deleted", std::nullopt, 2);
    addCollection(3, "Orphan", 2, 1);
    addCollection(4, "Orphan child", 3, 1);
    addCollection(5, "Parent not cached", 99, 1);
    deleted->setDeletedAt(QStringLiteral("2026-12-11T09:30:00Z"));
    store->save();
    // Collection 1 has no children and still reports itself expanded: the flag repeats the set
    // passed in. 3 and 4 stay hidden although their ids are in that set.
    EXPECT_EQ(rows(CollectionTree(live()).visibleNodes({1, 2, 3, 4, 5})),
              (std::vector<Row>{{1, 0, false, true}}));
}

TEST_F(CollectionTreeTest, ParentLinksThatLoopAreNeitherShownNorWalkedForever) {
    // 1 and 2 name each other as parent, so no root leads to either of them.
    addCollection(1, "A", 2, 1);
    addCollection(2, "B", 1, 1);
    addCollection(3, "Root", std::nullopt, 1);
    const CollectionTree tree(live());
    EXPECT_EQ(rows(tree.visibleNodes({1, 2, 3})), (std::vector<Row>{{3, 0, false, true}}));
    EXPECT_TRUE(tree.hasAncestor(1, 2));
    // From 1 the parent links run 2, 1, 2 and so on without meeting 3, so the search has to stop
    // by itself to answer false.
    EXPECT_FALSE(tree.hasAncestor(1, 3));
}

TEST(DraggedCollectionIDTest, JsonWithTheOneMemberIdUnderThePrivateType) {
    const app::DraggedCollectionID dragged{42};
    EXPECT_EQ(dragged.toJson(), R"({"id":42})");
    std::unique_ptr<QMimeData> data(dragged.toMimeData());
    EXPECT_EQ(data->formats(), QStringList{"application/x-cadrel-collection-id"});
    EXPECT_EQ(app::DraggedCollectionID::fromMimeData(data.get())->id, 42);
    EXPECT_EQ(app::DraggedCollectionID::fromJson(R"({"id":-7})")->id, -7);

    // The id must be a whole JSON number in an object: text, a fraction, an array, no bytes at all
    // and a missing member each give no value.
    for (const QByteArray& bytes : {QByteArray(R"({"id":"42"})"), QByteArray(R"({"id":4.5})"),
                                    QByteArray("[42]"), QByteArray(""), QByteArray(R"({"other":1})")})
        EXPECT_FALSE(app::DraggedCollectionID::fromJson(bytes)) << bytes.toStdString();

    // The right JSON offered as plain text does not count, since the payload is looked up by its
    // own mime type.
    QMimeData plain;
    plain.setText(R"({"id":42})");
    EXPECT_FALSE(app::DraggedCollectionID::fromMimeData(&plain));
    EXPECT_FALSE(app::DraggedCollectionID::fromMimeData(nullptr));
}

} // namespace
} // namespace cadrel::test
