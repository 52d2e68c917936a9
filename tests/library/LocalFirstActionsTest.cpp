/*
 * Runs the single-prompt and bulk actions of LocalFirstActions against a store on disk and checks
 * both halves of their result: the cached prompt and the operation queued in the outbox. An action
 * changes the prompt object the test holds, saves that change with its operation, then calls the
 * drain callback, which here just adds to a counter. Saved results are read through a second,
 * reopened store, so they prove what reached the disk and not what is still in memory. Other tests
 * follow a change into the window's visible list, or call static helpers that return a value to
 * compare.
 */
#include "LibraryFixture.h"

#include "app/library/LibraryTexts.h"
#include "app/library/LocalFirstActions.h"
#include "core/sync/WriteOp.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace cadrel::test {
namespace {

using app::LocalFirstActions;
using core::CachedPromptPtr;
using core::SyncState;
using core::WriteOpKind;

class LocalFirstActionsTest : public LibraryFixture {
protected:
    // The lambda keeps a pointer to the fixture and touches the counter when it is called, so the
    // counter may be declared after it: both are set up before a test body runs.
    LocalFirstActions actions{*m_store, [this] { ++drains; }};
    int drains = 0;

    // The outbox as saved on disk, read through a second store.
    QList<core::WriteOpPtr> savedOps() { return reopen()->allWriteOps(); }
    // Replaces the second store on each call, so the prompt is read from what is on disk now and
    // not from an earlier snapshot.
    core::CachedPromptPtr savedPrompt(qint64 id) {
        m_saved = reopen();
        return m_saved->prompt(id);
    }
    // Keeps the reopened store alive while a test looks at the prompt it returned; the next
    // savedPrompt call destroys it.
    std::unique_ptr<core::LibraryStore> m_saved;
};

// One row per single-prompt action: the cached change, its sync state, whether localModifiedAt
// moves, and the queued operation, all saved together before the drain is asked for.
TEST_F(LocalFirstActionsTest, EachActionCommitsItsChangeAndOperationThenDrains) {
    using Action = void (LocalFirstActions::*)(const CachedPromptPtr&);
    const struct {
        const char* name;
        Action action;
        bool trashed; // seed the prompt in the trash
        // Run on the prompt read back from disk, not on the object the action was given.
        std::function<bool(const core::CachedPrompt&)> changed;
        SyncState state;
        bool touchesModified;
        WriteOpKind kind;
        // True where the operation must hold the prompt's contentUpdatedAt; in this table that is
        // the favorite row alone.
        bool carriesStamp;
    } cases[] = {
        {"favorite", &LocalFirstActions::toggleFavorite, false, [](auto& p) { return p.favorite(); },
         SyncState::pendingUpdate, true, WriteOpKind::promptToggleFavorite, true},
        {"pin", &LocalFirstActions::togglePin, false, [](auto& p) { return p.pinned(); },
         SyncState::pendingUpdate, true, WriteOpKind::promptTogglePin, false},
        {"archive", &LocalFirstActions::toggleArchive, false, [](auto& p) { return p.archived(); },
         SyncState::pendingUpdate, true, WriteOpKind::promptToggleArchive, false},
        {"trash", &LocalFirstActions::moveToTrash, false, [](auto& p) { return p.deletedAt().has_value(); },
         SyncState::pendingDelete, false, WriteOpKind::promptDelete, false},
        {"restore", &LocalFirstActions::restore, true, [](auto& p) { return !p.deletedAt().has_value(); },
         SyncState::pendingUpdate, false, WriteOpKind::promptRestore, false},
    };
    // Raised before use, so the rows work on prompts 101 to 105. The store is shared by all rows,
    // and separate ids keep one row's change out of the next.
    qint64 id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        // Every row gets a content stamp, so an operation without one shows that the action left
        // it out, not that the prompt had none.
        const CachedPromptPtr prompt = addPrompt(id, [&](Attributes& a) {
            a.contentUpdatedAt = "2026-02-02T10:00:00Z";
            if (c.trashed)
                a.deletedAt = "2026-02-03T10:00:00Z";
        });
        // Copied first because the action changes this same prompt object in place.
        const QDateTime modifiedBefore = prompt->localModifiedAt();
        const int drainsBefore = drains;

        (actions.*c.action)(prompt);

        // The counter runs on through all rows, so the check is on the difference: one action, one
        // drain.
        EXPECT_EQ(drains, drainsBefore + 1);
        const CachedPromptPtr saved = savedPrompt(id);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(c.changed(*saved));
        EXPECT_EQ(saved->syncState(), c.state);
        // For trash and restore this demands that the time read back from disk equals the time
        // before the action, so it must also survive saving unchanged.
        EXPECT_EQ(saved->localModifiedAt() != modifiedBefore, c.touchesModified);

        // Operations come back in the order they were queued, so the last one belongs to this row.
        const core::WriteOpPtr op = savedOps().last();
        EXPECT_EQ(op->kind(), c.kind);
        EXPECT_EQ(op->targetId(), id);
        EXPECT_EQ(op->status(), core::WriteOpStatus::pending);
        EXPECT_EQ(op->attempts(), 0);
        EXPECT_EQ(op->lastSeenContentUpdatedAt(),
                  c.carriesStamp ? std::optional<QString>("2026-02-02T10:00:00Z") : std::nullopt);
        // The favorite payload holds the prompt's fields and has its own test below.
        if (c.kind != WriteOpKind::promptToggleFavorite) {
            EXPECT_TRUE(op->payload().isEmpty());
        }
    }
    // Five rows, one operation each. Looking at the last operation alone would not reveal an
    // action that queued two.
    EXPECT_EQ(savedOps().size(), 5);
}

// The second toggle neither cancels nor overwrites the first: both operations stay queued. Their
// payloads read true, then false, so each was filled when its toggle ran; filled later, both would
// read false.
TEST_F(LocalFirstActionsTest, FavoriteTwiceQueuesTwoFullPayloadsOfTheirMoment) {
    const CachedPromptPtr prompt = addPrompt(1, [](Attributes& a) {
        a.title = "Intro";
        a.tagsJSON = R"(["a"])";
    });
    actions.toggleFavorite(prompt);
    actions.toggleFavorite(prompt);
    EXPECT_FALSE(prompt->favorite());
    const QList<core::WriteOpPtr> ops = savedOps();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[0]->payload().value("favorite"), true);
    EXPECT_EQ(ops[1]->payload().value("favorite"), false);
    for (const auto& op : ops) {
        EXPECT_EQ(op->kind(), WriteOpKind::promptToggleFavorite);
        EXPECT_EQ(op->payload().value("title"), "Intro");
        // The tags are stored as JSON text but must reach the payload as a real array.
        EXPECT_EQ(op->payload().value("tags"), QJsonArray{"a"});
        // Pins the number of keys, so a field added to or dropped from the full payload fails
        // here.
        EXPECT_EQ(op->payload().size(), 11);
    }
    EXPECT_EQ(drains, 2);
}

// The fixed time shows that milliseconds are cut, not rounded: 12:30:05.678 becomes 12:30:05. The
// real action uses the current time, so there the test checks the shape alone.
TEST_F(LocalFirstActionsTest, TrashStampIsUtcWholeSecondsWithZ) {
    EXPECT_EQ(LocalFirstActions::trashTime(QDateTime(QDate(2026, 12, 11), QTime(12, 30, 5, 678), Qt::UTC)),
              "2026-12-11T12:30:05Z");
    const CachedPromptPtr prompt = addPrompt(1);
    actions.moveToTrash(prompt);
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(*savedPrompt(1)->deletedAt())
                    .hasMatch());
}

// The row is gone after this, so the queued operation itself has to carry the id, here 7.
TEST_F(LocalFirstActionsTest, DeletePermanentlyRemovesTheRowAndQueuesItsId) {
    const CachedPromptPtr prompt = addPrompt(7);
    actions.deletePermanently(prompt);
    EXPECT_FALSE(savedPrompt(7));
    const QList<core::WriteOpPtr> ops = savedOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0]->kind(), WriteOpKind::promptPermanentDelete);
    EXPECT_EQ(ops[0]->targetId(), 7);
    EXPECT_EQ(drains, 1);
}

// The list follows the committed change at once: the store's change signal reaches the window.
TEST_F(LocalFirstActionsTest, TrashedPromptLeavesTheListAndRestoreBringsItBack) {
    const CachedPromptPtr prompt = addPrompt(1);
    addPrompt(2);
    state().setSelectedPromptID(1);
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2, 1}));
    actions.moveToTrash(prompt);
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2}));
    EXPECT_EQ(state().selectedPromptID(), 1) << "selection stays";
    // The selected id is still 1, but prompt 1 is no longer in the visible list, so the lookup
    // finds nothing.
    EXPECT_FALSE(state().selectedVisiblePrompt());
    state().setSelectedScope(app::LibraryScope::trash);
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{1}));
    actions.restore(prompt);
    // The scope is still the trash, which restoring its one prompt leaves empty.
    EXPECT_TRUE(state().visiblePrompts().isEmpty());
    state().setSelectedScope(app::LibraryScope::all);
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2, 1}));
}

// The copy takes over the draft and favorite flags, gets a new title and leaves out id 3, which
// belongs to the source prompt.
TEST_F(LocalFirstActionsTest, DuplicatePayloadRenamesKeepsDraftAndHasNoId) {
    const CachedPromptPtr prompt = addPrompt(3, [](Attributes& a) {
        a.title = "Intro";
        a.isDraft = true;
        a.favorite = true;
    });
    const std::optional<QJsonObject> payload = LocalFirstActions::duplicatePayload(*prompt);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->value("title"), "Intro (copy)");
    EXPECT_EQ(payload->value("isDraft"), true);
    EXPECT_EQ(payload->value("favorite"), true);
    EXPECT_FALSE(payload->contains("id"));
}

TEST_F(LocalFirstActionsTest, BulkArchiveChangesOnlyPromptsThatDiffer) {
    // A mixed selection: 1 and 3 are archived already, 2 is not.
    const CachedPromptPtr a = addPrompt(1, [](Attributes& x) { x.archived = true; });
    const CachedPromptPtr b =
        addPrompt(2, [](Attributes& x) { x.contentUpdatedAt = "2026-02-02T10:00:00Z"; });
    const CachedPromptPtr c = addPrompt(3, [](Attributes& x) { x.archived = true; });
    const QList<CachedPromptPtr> selected{a, b, c};
    EXPECT_EQ(app::LibraryTexts::bulkArchiveTitle(selected), "Archive");

    // Not all three are archived, so the negated result is true and the call archives. Prompts 1
    // and 3 already match and get no operation.
    actions.bulkSetArchived(selected, !app::LibraryTexts::bulkAllArchived(selected));
    EXPECT_TRUE(b->archived());
    EXPECT_EQ(b->syncState(), SyncState::pendingUpdate);
    EXPECT_EQ(a->syncState(), SyncState::synced);
    QList<core::WriteOpPtr> ops = savedOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0]->kind(), WriteOpKind::promptToggleArchive);
    EXPECT_EQ(ops[0]->targetId(), 2);
    // The bulk path puts the content stamp on its operation, unlike the single archive action in
    // the table above.
    EXPECT_EQ(ops[0]->lastSeenContentUpdatedAt(), "2026-02-02T10:00:00Z");
    EXPECT_EQ(drains, 1);

    // All archived now: the bar offers Unarchive, one operation per prompt.
    EXPECT_EQ(app::LibraryTexts::bulkArchiveTitle(selected), "Unarchive");
    actions.bulkSetArchived(selected, !app::LibraryTexts::bulkAllArchived(selected));
    EXPECT_FALSE(a->archived() || b->archived() || c->archived());
    // One operation from the first call plus three from the second.
    EXPECT_EQ(savedOps().size(), 4);
    EXPECT_EQ(drains, 2);
}

// Prompt 1 has "ml", which counts as "ML", so its tags keep their spelling. Prompt 2 gets "ML" at
// the end, spelled as given.
TEST_F(LocalFirstActionsTest, BulkAddTagAppendsOnlyWhereMissingIgnoringCase) {
    const CachedPromptPtr a = addPrompt(1, [](Attributes& x) { x.tagsJSON = R"(["ml","x"])"; });
    const CachedPromptPtr b = addPrompt(2, [](Attributes& x) { x.tagsJSON = R"(["y"])"; });
    actions.bulkAddTag({a, b}, "ML");
    EXPECT_EQ(a->tags(), (QStringList{"ml", "x"}));
    EXPECT_EQ(b->tags(), (QStringList{"y", "ML"}));
    // Prompt 1 is marked pending and gets an update too, although its tags did not change.
    for (const auto& p : {a, b})
        EXPECT_EQ(p->syncState(), SyncState::pendingUpdate);
    const QList<core::WriteOpPtr> ops = savedOps();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[0]->targetId(), 1);
    EXPECT_EQ(ops[0]->kind(), WriteOpKind::promptUpdate);
    EXPECT_EQ(ops[0]->payload().value("tags"), (QJsonArray{"ml", "x"}));
    EXPECT_EQ(ops[1]->payload().value("tags"), (QJsonArray{"y", "ML"}));
    EXPECT_EQ(ops[1]->payload().size(), 11);
    EXPECT_EQ(drains, 1);
}

TEST_F(LocalFirstActionsTest, BulkTrashSharesOneStampAndQueuesInListOrder) {
    QList<CachedPromptPtr> prompts;
    // The ids are deliberately out of numeric order, so the check on targets can tell list order
    // from id order.
    for (qint64 id : {4, 2, 3, 1})
        prompts << addPrompt(id);
    const QDateTime modified = prompts[0]->localModifiedAt();
    actions.bulkMoveToTrash(prompts);
    QList<qint64> targets;
    for (const auto& op : savedOps()) {
        EXPECT_EQ(op->kind(), WriteOpKind::promptDelete);
        EXPECT_FALSE(op->lastSeenContentUpdatedAt());
        targets << *op->targetId();
    }
    EXPECT_EQ(targets, (QList<qint64>{4, 2, 3, 1}));
    for (const auto& p : prompts) {
        EXPECT_EQ(p->deletedAt(), prompts[0]->deletedAt());
        EXPECT_EQ(p->syncState(), SyncState::pendingDelete);
    }
    // Trashing leaves localModifiedAt alone in bulk, as it does for a single prompt.
    EXPECT_EQ(prompts[0]->localModifiedAt(), modified);
    EXPECT_EQ(drains, 1);
}

} // namespace
} // namespace cadrel::test
