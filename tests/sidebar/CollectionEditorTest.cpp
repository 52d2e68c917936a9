/*
 * Exercises the state behind the form that creates or edits a collection: the name check, the
 * parents on offer, their labels, the sort order, and a save that stores the row and queues an
 * operation for the service. An editor is built with a collection to edit, or with none and
 * perhaps a suggested parent; load() fills its fields, the test changes them and then reads a
 * derived value or waits for save(). Store, writes and sync come from the fixture. What must have
 * reached the library file is read back through reopenStore(), and drains tells how often a sync
 * was asked for.
 */
#include "app/sidebar/CollectionEditor.h"
#include "tests/sidebar/SidebarFixture.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>

namespace cadrel::test {
namespace {

using app::CollectionEditor;

// QJsonObject keeps its keys sorted, so the expected strings name icon, name and parentId in that
// order however the payload was put together.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Roots Work(1, order 1) and Home(2, order 3); Work holds Drafts(11) which holds Old(111); a deleted
// Gone(12) under Work still has a live child Stray(121).
class CollectionEditorTest : public SidebarFixture {
protected:
    CollectionEditorTest() {
        work = addCollection(1, "Work", std::nullopt, 1, QStringLiteral("💼"));
        addCollection(2, "Home", std::nullopt, 3);
        addCollection(11, "Drafts", 1, 1);
        addCollection(111, "Old", 11, 4);
        const auto gone = addCollection(12, "Gone", 1, 2);
        gone->setDeletedAt(QStringLiteral("2026-12-11T09:30:00Z"));
        // An icon is passed here but holds no text, which lets the label test check that it adds
        // nothing before the name.
        addCollection(121, "Stray", 12, 1, QString());
        store->save();
    }

    QList<qint64> ids(const QList<core::CachedCollectionPtr>& collections) {
        QList<qint64> result;
        for (const auto& c : collections)
            result.append(c->id());
        return result;
    }

    core::CachedCollectionPtr work;
};

TEST_F(CollectionEditorTest, CanSaveNeedsANameBesidesSpacesAndTabs) {
    struct Case {
        QString name;
        bool canSave;
        QString trimmed;
    };
    // Trimming takes tabs and Unicode spaces, such as the no-break and em space, off both ends but
    // leaves line feeds, so the last name comes back whole and can be saved. Inner runs survive as
    // well: the two spaces in the middle of "My  prompts" stay.
    const QList<Case> cases{
        {"", false, ""},
        {"   \t ", false, ""},
        {"\u00a0\u2003", false, ""},
        {" \tMy  prompts\t ", true, "My  prompts"},
        {"\nx\n", true, "\nx\n"},
    };
    for (const Case& c : cases) {
        CollectionEditor editor(nullptr, std::nullopt);
        editor.name = c.name;
        EXPECT_EQ(editor.canSave(), c.canSave) << c.name.toStdString();
        EXPECT_EQ(editor.trimmedName(), c.trimmed);
    }
}

TEST_F(CollectionEditorTest, NewModeOffersEveryLiveCollection) {
    // With no collection to edit, the second argument is the suggested parent, and load() leaves
    // it selected in parentId.
    CollectionEditor editor(nullptr, 2);
    editor.load();
    EXPECT_EQ(editor.parentId, 2);
    EXPECT_TRUE(editor.excludedParentIDs(live()).isEmpty());
    // Old (order 4) follows its parent Drafts, before Home (order 3); Stray, whose parent is
    // deleted, follows the tree.
    EXPECT_EQ(ids(editor.parentChoices(live())), (QList<qint64>{1, 11, 111, 2, 121}));
}

TEST_F(CollectionEditorTest, EditModeHidesTheCollectionAndItsLiveDescendants) {
    CollectionEditor editor(work, std::nullopt);
    editor.load();
    EXPECT_EQ(editor.name, "Work");
    EXPECT_EQ(editor.icon, QStringLiteral("💼"));
    EXPECT_EQ(editor.parentId, std::nullopt);
    // Stray's parent is deleted, so its chain does not run through live collections.
    EXPECT_EQ(editor.excludedParentIDs(live()), (QSet<qint64>{1, 11, 111}));
    // A collection placed under itself or a descendant would close a loop. Editing Work therefore
    // takes 1, 11 and 111 out of the full list 1, 11, 111, 2, 121.
    EXPECT_EQ(ids(editor.parentChoices(live())), (QList<qint64>{2, 121}));
}

TEST_F(CollectionEditorTest, ProvisionalCollectionsAreNeverOfferedOrSavedAsParent) {
    // A negative id marks a collection the service has not created yet, so a child sent with it as
    // parent would name an id unknown there.
    addCollection(-7, "Pending", std::nullopt, 9);
    CollectionEditor editor(nullptr, -7);
    editor.load();
    editor.name = "Child";
    EXPECT_FALSE(ids(editor.parentChoices(live())).contains(-7));
    // The name is valid, so the parent alone blocks the save, even though it was suggested by the
    // caller and not picked from the choices.
    EXPECT_FALSE(editor.canSave());
    editor.parentId = 2;
    EXPECT_TRUE(editor.canSave());
}

// Parent links that run in a loop (a cache written by a faulty peer) neither hang the choices nor
// repeat them: each collection is offered once, after the tree, and editing one of the loop hides
// the loop.
TEST_F(CollectionEditorTest, ParentChoicesOfferCollectionsOnALoopOnce) {
    addCollection(5, "Ring", 6, 1);
    addCollection(6, "Band", 5, 2);
    store->save();
    // An editing id of 0 means new mode. Ring and Band are each other's parent, so no root leads
    // to them and they come last, after Stray. Editing 5 hides 5 and its child 6; the walk down
    // the children must end when it meets 5 again.
    const struct {
        qint64 editing;
        QList<qint64> offered;
    } cases[] = {
        {0, {1, 11, 111, 2, 121, 5, 6}},
        {1, {2, 121, 5, 6}},
        {5, {1, 11, 111, 2, 121}},
    };
    for (const auto& c : cases) {
        CollectionEditor editor(c.editing ? store->collection(c.editing) : nullptr, std::nullopt);
        editor.load();
        EXPECT_EQ(ids(editor.parentChoices(live())), c.offered) << c.editing;
    }
}

TEST_F(CollectionEditorTest, ParentLabelsIndentByDepthUpToFourLevels) {
    addCollection(1111, "Deep", 111, 1);
    addCollection(11111, "Deeper", 1111, 1, QStringLiteral("🔥"));
    addCollection(111111, "Deepest", 11111, 1);
    const auto all = live();
    struct Case {
        qint64 id;
        QString label;
    };
    // Each level above a collection adds four spaces, up to sixteen. Deeper has four ancestors and
    // gets sixteen; Deepest has five and gets sixteen too.
    const QList<Case> cases{
        {1, "💼 Work"},
        {11, "    Drafts"},
        {111, "        Old"},
        {1111, "            Deep"},
        {11111, "                🔥 Deeper"},
        {111111, "                Deepest"},
        {121, "    Stray"}, // deleted parent counts as one level; an empty icon is no icon
    };
    for (const Case& c : cases) {
        const auto collection = store->collection(c.id);
        EXPECT_EQ(CollectionEditor::parentLabel(collection, all), c.label) << c.id;
    }
}

TEST_F(CollectionEditorTest, NextSortOrderFollowsTheLargestSibling) {
    // The next order is one more than the largest among the live siblings, and gaps are not
    // filled: the roots have 1 and 3, which gives 4, not 2. A parent without live children, or one
    // that does not exist, gives 1.
    const auto all = live();
    EXPECT_EQ(CollectionEditor::nextSortOrder(std::nullopt, all), 4);
    EXPECT_EQ(CollectionEditor::nextSortOrder(1, all), 2); // Gone (order 2) is deleted
    EXPECT_EQ(CollectionEditor::nextSortOrder(11, all), 5);
    EXPECT_EQ(CollectionEditor::nextSortOrder(2, all), 1);
    EXPECT_EQ(CollectionEditor::nextSortOrder(999, all), 1);
}

// The payloads are built from the collection the editor writes (here its provisional form).
TEST_F(CollectionEditorTest, Payloads) {
    using core::LocalWrites;
    // An unset icon or parent is left out of the create payload but written as null in the other
    // one, so that an update can state that a value was cleared. An icon without text counts as
    // unset, and the name goes out trimmed.
    CollectionEditor fresh(nullptr, std::nullopt);
    fresh.name = "  Ideas ";
    fresh.icon = QString();
    auto written = fresh.provisionalCollection(-1, {});
    EXPECT_EQ(compact(LocalWrites::collectionCreatePayload(*written)), R"({"name":"Ideas"})");
    EXPECT_EQ(compact(LocalWrites::collectionPayload(*written)),
              R"({"icon":null,"name":"Ideas","parentId":null})");
    fresh.icon = QStringLiteral("🚀");
    fresh.parentId = 2;
    written = fresh.provisionalCollection(-1, {});
    EXPECT_EQ(compact(LocalWrites::collectionCreatePayload(*written)),
              R"({"icon":"🚀","name":"Ideas","parentId":2})");
    EXPECT_EQ(compact(LocalWrites::collectionPayload(*written)),
              R"({"icon":"🚀","name":"Ideas","parentId":2})");
}

TEST_F(CollectionEditorTest, ProvisionalIdIsDrawnAgainWhileTaken) {
    addCollection(-1, "Taken", std::nullopt, 1);
    const auto deleted = addCollection(-2, "Taken too", std::nullopt, 1);
    deleted->setDeletedAt(QStringLiteral("2026-12-11T09:30:00Z"));
    store->save();
    // A draw n stands for the id -(n + 1). Here 0 gives -1, which is taken, and 1 gives -2, which
    // a deleted row still holds; 999,999 gives -1,000,000, which is free. The bound of one million
    // keeps the ids between -1 and -1,000,000.
    QList<quint32> draws{0, 1, 999'999};
    QList<quint32> bounds;
    const qint64 id = CollectionEditor::drawProvisionalId(*store, [&](quint32 bound) {
        bounds.append(bound);
        return draws.takeFirst();
    });
    EXPECT_EQ(id, -1'000'000);
    EXPECT_EQ(bounds, (QList<quint32>{1'000'000, 1'000'000, 1'000'000}));
}

TEST_F(CollectionEditorTest, ProvisionalRow) {
    CollectionEditor editor(nullptr, 1);
    editor.load();
    editor.name = " Plans ";
    editor.icon = QStringLiteral("🎯");
    const auto row = editor.provisionalCollection(-42, live());
    EXPECT_EQ(row->id(), -42);
    EXPECT_EQ(row->name(), "Plans");
    EXPECT_EQ(row->icon(), QStringLiteral("🎯"));
    EXPECT_EQ(row->parentId(), 1);
    // Drafts is the only live child of Work and has order 1, so the new row gets 2; the deleted
    // Gone, which also has 2, does not count.
    EXPECT_EQ(row->sortOrder(), 2);
    EXPECT_EQ(row->promptCount(), 0);
    EXPECT_EQ(row->syncState(), core::SyncState::pendingCreate);
    // The share token and the dates are left unset: nothing is made up for them while the create
    // is pending.
    EXPECT_FALSE(row->shareToken() || row->createdAt() || row->deletedAt() || row->contentUpdatedAt());
}

// The row stays after the drain (here one that sends nothing, as offline): the service's record
// takes its place only once the create went through.
TEST_F(CollectionEditorTest, CreateQueuesTheCreateAndKeepsTheProvisionalRowUntilTheServiceHasIt) {
    CollectionEditor editor(nullptr, 2);
    editor.load();
    editor.name = "Recipes";
    std::optional<qint64> provisionalSeen;
    QList<core::WriteOpPtr> opsSeen;
    // Runs while save() is asking for the sync. Reading through a reopened store shows that the
    // row and its operation are already in the library file by then, not just in memory, so a
    // drain finds the create it has to send.
    sync.onDrain = [&] {
        for (const auto& c : reopenStore()->allCollections())
            if (c->id() < 0)
                provisionalSeen = c->id();
        opsSeen = reopenStore()->allWriteOps();
    };
    // A fixed draw of 41 makes the provisional id -42, which the checks below can then name.
    QCoro::waitFor(editor.save(*writes, sync, [](quint32) { return 41u; }));

    EXPECT_EQ(provisionalSeen, -42);
    ASSERT_EQ(opsSeen.size(), 1);
    EXPECT_EQ(opsSeen.first()->kind(), core::WriteOpKind::collectionCreate);
    EXPECT_EQ(opsSeen.first()->targetId(), -42);
    EXPECT_EQ(compact(opsSeen.first()->payload()), R"({"name":"Recipes","parentId":2})");
    ASSERT_TRUE(store->collection(-42));
    EXPECT_EQ(reopenStore()->collection(-42)->syncState(), core::SyncState::pendingCreate);
    EXPECT_FALSE(editor.isSaving);
}

TEST_F(CollectionEditorTest, EditChangesNameIconAndParentAndQueuesAllThreeKeys) {
    const auto drafts = store->collection(11);
    // Kept for the comparison below: an edit must leave the row's modification time as it was, and
    // its state synced, because the queued operation alone carries the pending change.
    const QDateTime modified = drafts->localModifiedAt();
    CollectionEditor editor(drafts, std::nullopt);
    editor.load();
    editor.name = "Drafts\t";
    editor.icon = QString();
    // No parent moves Drafts from Work to the top level, which the payload has to spell out as
    // null.
    editor.parentId = std::nullopt;
    QCoro::waitFor(editor.save(*writes, sync));
    EXPECT_EQ(drains, 1);

    const auto reopened = reopenStore();
    const auto stored = reopened->collection(11);
    EXPECT_EQ(stored->name(), "Drafts");
    EXPECT_EQ(stored->icon(), std::nullopt);
    EXPECT_EQ(stored->parentId(), std::nullopt);
    EXPECT_EQ(stored->localModifiedAt(), modified);
    EXPECT_EQ(stored->syncState(), core::SyncState::synced);
    const auto ops = reopened->allWriteOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops.first()->kind(), core::WriteOpKind::collectionUpdate);
    EXPECT_EQ(ops.first()->targetId(), 11);
    EXPECT_EQ(compact(ops.first()->payload()), R"({"icon":null,"name":"Drafts","parentId":null})");
}

TEST_F(CollectionEditorTest, ABlankNameSavesNothing) {
    CollectionEditor editor(work, std::nullopt);
    editor.load();
    editor.name = "  ";
    // save() refuses a blank name by itself, even when the caller has not asked canSave() first:
    // no row is changed, nothing is queued and no sync is asked for.
    QCoro::waitFor(editor.save(*writes, sync));
    EXPECT_EQ(drains, 0);
    EXPECT_EQ(store->collection(1)->name(), "Work");
    EXPECT_TRUE(store->allWriteOps().isEmpty());
}

TEST_F(CollectionEditorTest, AFailedOutboxWriteLeavesNoProvisionalRowBehind) {
    // The row and its operation must be stored together or not at all. A provisional row without a
    // queued create would sit in the sidebar and never reach the service.
    refuseOutboxInserts();
    CollectionEditor editor(nullptr, std::nullopt);
    editor.name = "Lost";
    QCoro::waitFor(editor.save(*writes, sync));
    EXPECT_EQ(drains, 1);
    for (const auto& c : reopenStore()->allCollections(true))
        EXPECT_GT(c->id(), 0);
    // After a failure the form has to be usable again: no longer saving, the reason in error, and
    // the typed name kept for another try.
    EXPECT_FALSE(editor.isSaving);
    EXPECT_EQ(editor.error, QStringLiteral("Couldn't save: the library file could not be read or written"));
    EXPECT_EQ(editor.name, "Lost");
}

} // namespace
} // namespace cadrel::test
