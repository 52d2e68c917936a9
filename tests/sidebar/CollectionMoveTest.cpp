/*
 * Covers moving, expanding and deleting collections in the sidebar tree. CollectionMove::plan()
 * works out a drop without storing anything: it is refused, or accepted with the new parent and
 * the rows whose parent or order changes. CollectionActions carries out moves and deletions on the
 * store, queues operations for rows the service knows and asks for a sync; expanded ids go to the
 * settings, while the selection and error messages live in the window state. The tests compare the
 * open store with a reopened one, so that memory and file are both checked.
 */
#include "app/sidebar/CollectionMove.h"
#include "app/sidebar/CollectionActions.h"
#include "tests/sidebar/SidebarFixture.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>

namespace cadrel::app {
// Read by gtest when a comparison fails.
void PrintTo(const CollectionMovePlan::Change& c, std::ostream* out) {
    *out << "{" << c.id << " parent " << (c.parentId ? QString::number(*c.parentId).toStdString() : "none")
         << " order " << c.sortOrder << "}";
}
} // namespace cadrel::app

namespace cadrel::test {
namespace {

using app::CollectionDropPosition;
using app::CollectionMove;
using app::CollectionMovePlan;
using app::CollectionTree;
using Change = CollectionMovePlan::Change;
constexpr auto before = CollectionDropPosition::before;
constexpr auto into = CollectionDropPosition::into;
constexpr auto after = CollectionDropPosition::after;

// Roots A(1), B(2), C(3) with orders 1, 2, 3; B holds B1(21) and B2(22), B1 holds B1a(211); C holds
// a provisional collection (-5) still waiting to be created on the service.
class CollectionMoveTest : public SidebarFixture {
protected:
    CollectionMoveTest() {
        addCollection(1, "A", std::nullopt, 1);
        addCollection(2, "B", std::nullopt, 2);
        addCollection(3, "C", std::nullopt, 3);
        addCollection(21, "B1", 2, 1);
        addCollection(22, "B2", 2, 2);
        addCollection(211, "B1a", 21, 1);
        const auto deleted = addCollection(4, "Deleted", std::nullopt, 4);
        deleted->setDeletedAt(QStringLiteral("2026-12-11T09:30:00Z"));
        addCollection(-5, "Provisional", 3, 1);
        store->save();
    }

    // The tree is built from the live collections at each call, so a plan reflects the store as it
    // is now, and the deleted id 4 is as unknown to it as 99.
    CollectionMovePlan plan(qint64 dragged, qint64 target, CollectionDropPosition position,
                            const QSet<qint64>& expanded = {}) {
        return CollectionMove::plan(CollectionTree(live()), dragged, target, position, expanded);
    }

    // The object works on the fixture's own writes, settings and window, which is why a test can
    // read its effects there afterwards.
    app::CollectionActions actions() { return app::CollectionActions(*writes, *settings, window); }

    // Gives one "id:parent/order" entry for each collection, with 0 for no parent: A starts as
    // "1:0/1" and B1 as "21:2/1". Sorting the entries as text makes the result independent of the
    // order the store returns them in, so two states can be compared as strings.
    QString orders() {
        QStringList parts;
        for (const auto& c : store->allCollections(true))
            parts.append(QStringLiteral("%1:%2/%3")
                             .arg(c->id())
                             .arg(c->parentId() ? *c->parentId() : 0)
                             .arg(c->sortOrder()));
        parts.sort();
        return parts.join(u' ');
    }
};

TEST_F(CollectionMoveTest, RefusedMovesChangeNothing) {
    struct Case {
        const char* what;
        qint64 dragged;
        qint64 target;
        CollectionDropPosition position;
    };
    // A drop beside a target takes the target's parent, so "before its child" would put B under B
    // itself, just as "into its child" would put it below its own descendant. A provisional
    // collection can neither be dragged nor become a parent, since the service does not know its
    // id yet.
    const QList<Case> cases{
        {"into itself", 2, 2, into},
        {"before itself", 2, 2, before},
        {"into its child", 2, 21, into},
        {"before its child", 2, 21, before},
        {"after its child", 2, 22, after},
        {"into its grandchild", 2, 211, into},
        {"after its grandchild", 2, 211, after},
        {"unknown dragged", 99, 1, after},
        {"deleted dragged", 4, 1, after},
        {"unknown target", 1, 99, before},
        {"onto a deleted target", 1, 4, into},
        {"provisional dragged", -5, 1, after},
        {"into a provisional target", 1, -5, into},
    };
    settings->setExpandedCollectionIDs({});
    const QString ordersBefore = orders();
    auto tree = actions();
    for (const Case& c : cases) {
        EXPECT_FALSE(plan(c.dragged, c.target, c.position).accepted) << c.what;
        EXPECT_FALSE(tree.moveCollection(c.dragged, c.target, c.position)) << c.what;
    }
    EXPECT_EQ(orders(), ordersBefore);
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    // A refused drop into a collapsed target must not expand it, and no sync is asked for, unlike
    // an accepted move that happens to change nothing.
    EXPECT_TRUE(settings->expandedCollectionIDs().isEmpty());
    EXPECT_EQ(drains, 0);
}

TEST_F(CollectionMoveTest, InsertionAndRenumbering) {
    struct Case {
        const char* what;
        qint64 dragged;
        qint64 target;
        CollectionDropPosition position;
        std::optional<qint64> newParent;
        QList<Change> changes;
    };
    // The new siblings are lined up with the dragged collection in its place and numbered from 1;
    // only rows that end up different are listed. For B1 before B the line is A, B1, B, C: A keeps
    // 1 and is left out, the others get 2, 3 and 4. The siblings left behind are not renumbered,
    // so B2 keeps 2 although B1 is gone.
    const QList<Case> cases{
        {"A after C renumbers all three",
         1,
         3,
         after,
         std::nullopt,
         {{2, std::nullopt, 1}, {3, std::nullopt, 2}, {1, std::nullopt, 3}}},
        {"B before C changes nothing", 2, 3, before, std::nullopt, {}},
        {"C before A",
         3,
         1,
         before,
         std::nullopt,
         {{3, std::nullopt, 1}, {1, std::nullopt, 2}, {2, std::nullopt, 3}}},
        {"A into B becomes its last child", 1, 2, into, 2, {{1, 2, 3}}},
        {"a child before its parent",
         21,
         2,
         before,
         std::nullopt,
         {{21, std::nullopt, 2}, {2, std::nullopt, 3}, {3, std::nullopt, 4}}},
        {"a grandchild after its aunt", 211, 22, after, 2, {{211, 2, 3}}},
        {"B2 before B1 among siblings", 22, 21, before, 2, {{22, 2, 1}, {21, 2, 2}}},
        {"A into a leaf", 1, 211, into, 211, {{1, 211, 1}}},
    };
    for (const Case& c : cases) {
        const CollectionMovePlan result = plan(c.dragged, c.target, c.position, {2});
        EXPECT_TRUE(result.accepted) << c.what;
        EXPECT_EQ(result.newParent, c.newParent) << c.what;
        EXPECT_EQ(result.changes, c.changes) << c.what;
    }
}

TEST_F(CollectionMoveTest, PayloadCarriesOrderAndParentOrNull) {
    const auto payload = [this](qint64 id) {
        return QJsonDocument(core::LocalWrites::placementPayload(*store->collection(id)))
            .toJson(QJsonDocument::Compact);
    };
    // The row is set directly, without a move, because the payload is read from the collection as
    // it stands. Both keys are present even at the top level, where null says that there is no
    // parent.
    store->collection(1)->setParentId(2);
    store->collection(1)->setSortOrder(3);
    EXPECT_EQ(payload(1), R"({"parentId":2,"sortOrder":3})");
    store->collection(1)->setParentId(std::nullopt);
    store->collection(1)->setSortOrder(1);
    EXPECT_EQ(payload(1), R"({"parentId":null,"sortOrder":1})");
}

TEST_F(CollectionMoveTest, MoveStoresTheChangesAndQueuesOneUpdatePerChangedCollection) {
    auto tree = actions();
    ASSERT_TRUE(tree.moveCollection(1, 3, after));
    EXPECT_EQ(drains, 1);

    const auto reopened = reopenStore();
    EXPECT_EQ(reopened->collection(1)->sortOrder(), 3);
    EXPECT_EQ(reopened->collection(2)->sortOrder(), 1);
    EXPECT_EQ(reopened->collection(3)->sortOrder(), 2);
    const auto ops = reopened->allWriteOps();
    ASSERT_EQ(ops.size(), 3);
    QList<qint64> targets;
    for (const auto& op : ops) {
        EXPECT_EQ(op->kind(), core::WriteOpKind::collectionUpdate);
        EXPECT_FALSE(op->lastSeenContentUpdatedAt());
        targets.append(*op->targetId());
    }
    // Operations are queued in the order of the plan's changes, B, C and then A, so the last one
    // belongs to the dragged collection.
    EXPECT_EQ(targets, (QList<qint64>{2, 3, 1}));
    EXPECT_EQ(ops.at(2)->payload(), (QJsonObject{{"sortOrder", 3}, {"parentId", QJsonValue::Null}}));
}

TEST_F(CollectionMoveTest, UnchangedOrderStillDrainsAndIsAccepted) {
    auto tree = actions();
    // B already stands right before C. True means that the drop was valid, not that anything was
    // stored.
    EXPECT_TRUE(tree.moveCollection(2, 3, before));
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_EQ(drains, 1);
}

TEST_F(CollectionMoveTest, DropIntoACollapsedTargetExpandsItAndRemembersIt) {
    settings->setExpandedCollectionIDs({3});
    auto tree = actions();
    ASSERT_TRUE(tree.moveCollection(1, 2, into));
    // The target's id joins the set and leaves 3 in it. Otherwise the dropped collection would
    // vanish from view inside a closed parent.
    EXPECT_EQ(settings->expandedCollectionIDs(), (QSet<qint64>{2, 3}));
    EXPECT_EQ(store->collection(1)->parentId(), 2);
    EXPECT_EQ(store->collection(1)->sortOrder(), 3);
    EXPECT_EQ(store->collection(3)->sortOrder(), 3); // former siblings keep their gap

    // A second reader of the same file shows that the expanded ids were written out and not just
    // held in memory.
    app::UserDefaults reread(temp.filePath("defaults.json"));
    EXPECT_EQ(app::AppSettings(reread).expandedCollectionIDs(), (QSet<qint64>{2, 3}));
}

TEST_F(CollectionMoveTest, ProvisionalSiblingsAreRenumberedHereButNeverSent) {
    auto tree = actions();
    // The provisional collection may be a neighbour of the drop although it may not be its parent:
    // A goes under C, whose id the service knows.
    ASSERT_TRUE(tree.moveCollection(1, -5, before)); // C holds A, then the provisional collection
    EXPECT_EQ(store->collection(1)->parentId(), 3);
    EXPECT_EQ(store->collection(-5)->sortOrder(), 2);
    // Two rows change, A to order 1 under C and the provisional one from 1 to 2, but only A's
    // update is queued, as the service has no record to apply the other to.
    ASSERT_EQ(store->allWriteOps().size(), 1);
    for (const auto& op : store->allWriteOps())
        EXPECT_GT(*op->targetId(), 0);
}

TEST_F(CollectionMoveTest, AFailedOutboxWriteRollsTheMoveBack) {
    refuseOutboxInserts();
    auto tree = actions();
    const QString ordersBefore = orders();
    // The result is true even though nothing could be stored: it reports that the drop was
    // accepted, and the toast reports the failure. A caller must not take it as proof of a saved
    // move.
    EXPECT_TRUE(tree.moveCollection(1, 3, after));
    // The open store has to return to the old orders too, or the sidebar would show a move that
    // the file does not hold.
    EXPECT_EQ(orders(), ordersBefore);
    const auto reopened = reopenStore();
    EXPECT_EQ(reopened->collection(1)->sortOrder(), 1);
    EXPECT_TRUE(reopened->allWriteOps().isEmpty());
    EXPECT_EQ(window.importToast(),
              QStringLiteral("Couldn't save: the library file could not be read or written"));
}

TEST_F(CollectionMoveTest, ToggleExpandedFlipsOneId) {
    auto tree = actions();
    tree.toggleExpanded(2);
    tree.toggleExpanded(3);
    // 2 goes in and comes out again while 3 stays, so a toggle leaves the other ids alone.
    tree.toggleExpanded(2);
    EXPECT_EQ(settings->expandedCollectionIDs(), QSet<qint64>{3});
}

// Reuses the tree and helpers above under a suite name of its own.
class CollectionDeleteTest : public CollectionMoveTest {};

TEST_F(CollectionDeleteTest, DeleteTrashesTheCollectionQueuesItAndClearsItsSelection) {
    window.setSelectedCollectionID(2);
    auto tree = actions();
    tree.deleteCollection(store->collection(2));
    // The selection is cleared because it pointed at the deleted collection; it would otherwise
    // name one that the sidebar no longer shows.
    EXPECT_EQ(window.selectedCollectionID(), std::nullopt);
    EXPECT_EQ(drains, 1);

    const auto reopened = reopenStore();
    const auto deletedAt = reopened->collection(2)->deletedAt();
    ASSERT_TRUE(deletedAt);
    EXPECT_TRUE(QDateTime::fromString(*deletedAt, Qt::ISODate).isValid());
    EXPECT_TRUE(deletedAt->endsWith(u'Z'));
    EXPECT_EQ(deletedAt->size(), 20);                    // whole seconds
    EXPECT_FALSE(reopened->collection(21)->deletedAt()); // children stay live, hidden as orphans
    const auto ops = reopened->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops.first()->kind(), core::WriteOpKind::collectionDelete);
    EXPECT_EQ(ops.first()->targetId(), 2);
    // The target id says all that a delete needs, so the payload stays empty.
    EXPECT_TRUE(ops.first()->payload().isEmpty());

    // B1 and B1a stay out of sight even with 2 and 21 expanded, because their chain of parents
    // runs through the deleted B. The provisional child is not counted either, as C is not
    // expanded.
    EXPECT_EQ(CollectionTree(reopened->allCollections()).visibleNodes({2, 21}).size(), 2); // A and C
}

TEST_F(CollectionDeleteTest, DeletingAnotherCollectionKeepsTheSelection) {
    window.setSelectedCollectionID(1);
    auto tree = actions();
    tree.deleteCollection(store->collection(3));
    EXPECT_EQ(window.selectedCollectionID(), 1);
}

TEST_F(CollectionDeleteTest, AProvisionalCollectionIsTrashedHereOnly) {
    auto tree = actions();
    // The service has no record under a negative id, so there is nothing to ask it to delete.
    tree.deleteCollection(store->collection(-5));
    EXPECT_TRUE(store->collection(-5)->deletedAt());
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

TEST_F(CollectionDeleteTest, AFailedOutboxWriteLeavesTheCollectionLive) {
    refuseOutboxInserts();
    auto tree = actions();
    window.setSelectedCollectionID(3);
    tree.deleteCollection(store->collection(3));
    // The trash mark must be undone in the open store as well as be absent from the file, and the
    // selection may be cleared only once the delete is stored.
    EXPECT_FALSE(store->collection(3)->deletedAt());
    EXPECT_FALSE(reopenStore()->collection(3)->deletedAt());
    EXPECT_EQ(window.selectedCollectionID(), 3) << "the collection is still there";
    EXPECT_EQ(window.importToast(),
              QStringLiteral("Couldn't save: the library file could not be read or written"));
}

} // namespace
} // namespace cadrel::test
