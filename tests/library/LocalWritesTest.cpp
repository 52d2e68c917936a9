/*
 * Checks the prompt writes of LocalWrites on a store on disk, with the fixture's sync object
 * counting how often a drain is asked for. A write changes the held prompt, saves it together with
 * an outbox operation and then requests one drain; wrapping several writes in a batch still gives
 * one drain for them all. Results are read from the shared prompt object and from a reopened
 * store, which shows what was really saved. Apart from favorite, the single-prompt actions in the
 * table also queue a record of the prompt as it was before, and the table test takes that record
 * apart.
 */
#include "LibraryFixture.h"

#include "app/library/LibraryTexts.h"
#include "app/library/LibraryWindowController.h"
#include "core/store/WriteOp.h"
#include "core/sync/LocalWrites.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <functional>

namespace cadrel::test {
namespace {

using core::CachedPromptPtr;
using core::LocalWrites;
using core::SyncState;
using core::WriteOpKind;

// The prompt writes of the one local-first write path, over a store on disk and a counting engine.
class LocalWritesTest : public LibraryFixture {
protected:
    // Another name for the fixture's own writer, so the tests and the bulk helpers below act on
    // the same object.
    LocalWrites& actions = m_writes;
    // A reference, not a copy, so it shows the live count; being const, it cannot be reset from a
    // test.
    const int& drains = m_sync.drains;

    // The bulk bar's edits: one transaction, one drain.
    void bulkSetArchived(const QList<CachedPromptPtr>& prompts, bool archived) {
        // Each setArchived call decides for itself whether its prompt needs a change; the batch is
        // what joins their drains into one.
        m_writes.batch([&] {
            for (const CachedPromptPtr& p : prompts)
                m_writes.setArchived(p, archived);
        });
    }
    void bulkAddTag(const QList<CachedPromptPtr>& prompts, const QString& tag) {
        m_writes.batch([&] {
            for (const CachedPromptPtr& p : prompts)
                m_writes.addTag(p, tag);
        });
    }
    void bulkMoveToTrash(const QList<CachedPromptPtr>& prompts) {
        // Taken once, before the loop. Were each prompt to ask for its own time, a batch crossing
        // a second could end with stamps such as 12:30:05 and 12:30:06.
        const QString at = LocalWrites::trashTime();
        m_writes.batch([&] {
            for (const CachedPromptPtr& p : prompts)
                m_writes.moveToTrash(p, at);
        });
    }

    // The outbox as saved on disk, read through a second store.
    QList<core::WriteOpPtr> savedOps() { return reopen()->allWriteOps(); }
    // Opens the store afresh on each call, so a change made since the last call is seen.
    core::CachedPromptPtr savedPrompt(qint64 id) {
        m_saved = reopen();
        return m_saved->prompt(id);
    }
    // Owns the reopened store for as long as a test uses the prompt read from it, until the next
    // savedPrompt call replaces it.
    std::unique_ptr<core::LibraryStore> m_saved;
};

// One row per single-prompt action: the cached change, its sync state, whether localModifiedAt
// moves, and the queued operation, all saved together before the drain is asked for.
TEST_F(LocalWritesTest, EachActionCommitsItsChangeAndOperationThenDrains) {
    using Action = bool (LocalWrites::*)(const CachedPromptPtr&);
    const struct {
        const char* name;
        // The type also picks the overload: moveToTrash can be called with a time as well, and
        // this selects the form that takes just the prompt.
        Action action;
        bool trashed; // seed the prompt in the trash
        std::function<bool(const core::CachedPrompt&)> changed;
        SyncState state;
        // False for trash and restore, which must leave localModifiedAt as it was.
        bool touchesModified;
        WriteOpKind kind;
        bool carriesStamp;
    } cases[] = {
        {"favorite", &LocalWrites::toggleFavorite, false, [](auto& p) { return p.favorite(); },
         SyncState::pendingUpdate, true, WriteOpKind::promptToggleFavorite, true},
        {"pin", &LocalWrites::togglePin, false, [](auto& p) { return p.pinned(); }, SyncState::pendingUpdate,
         true, WriteOpKind::promptTogglePin, false},
        {"archive", &LocalWrites::toggleArchive, false, [](auto& p) { return p.archived(); },
         SyncState::pendingUpdate, true, WriteOpKind::promptToggleArchive, false},
        {"trash", &LocalWrites::moveToTrash, false, [](auto& p) { return p.deletedAt().has_value(); },
         SyncState::pendingDelete, false, WriteOpKind::promptDelete, false},
        {"restore", &LocalWrites::restore, true, [](auto& p) { return !p.deletedAt().has_value(); },
         SyncState::pendingUpdate, false, WriteOpKind::promptRestore, false},
    };
    // The first row uses 101 and the last 105. A fresh prompt per row keeps the flags set by
    // earlier rows from leaking into the "before" checks.
    qint64 id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        // The stamp is seeded in every row, because the operation of the favorite row and the
        // earlier record of the other rows must both reproduce it.
        const CachedPromptPtr prompt = addPrompt(id, [&](Attributes& a) {
            a.contentUpdatedAt = "2026-02-02T10:00:00Z";
            if (c.trashed)
                a.deletedAt = "2026-02-03T10:00:00Z";
        });
        // The action updates this very object, so the old time has to be saved beforehand.
        const QDateTime modifiedBefore = prompt->localModifiedAt();
        const int drainsBefore = drains;

        // The returned bool is not looked at; the outcome is judged by the drain count and by what
        // was saved.
        std::invoke(c.action, actions, prompt);

        EXPECT_EQ(drains, drainsBefore + 1);
        const CachedPromptPtr saved = savedPrompt(id);
        // Stops the test here if the row is missing, since the next lines dereference it.
        ASSERT_TRUE(saved);
        EXPECT_TRUE(c.changed(*saved));
        EXPECT_EQ(saved->syncState(), c.state);
        EXPECT_EQ(saved->localModifiedAt() != modifiedBefore, c.touchesModified);

        // The outbox grows by one with each row and is read in queue order, so the newest
        // operation is this row's.
        const core::WriteOpPtr op = savedOps().last();
        EXPECT_EQ(op->kind(), c.kind);
        EXPECT_EQ(op->targetId(), id);
        EXPECT_EQ(op->status(), core::WriteOpStatus::pending);
        EXPECT_EQ(op->attempts(), 0);
        // Without a stamp the field must be unset, which is not the same as an empty string.
        EXPECT_EQ(op->lastSeenContentUpdatedAt(),
                  c.carriesStamp ? std::optional<QString>("2026-02-02T10:00:00Z") : std::nullopt);
        // Pin and archive carry the value the user chose, so a resend can tell whether it is owed.
        // Each of them, trash and restore keep the prompt as it was before, with its stamp then.
        QJsonObject payload = op->payload();
        if (c.kind != WriteOpKind::promptToggleFavorite) {
            // Taking the record out leaves just the action's own values, so the payload can be
            // compared whole below. If the record were missing, this would yield an empty object,
            // and the stamp check would fail.
            const QJsonObject before = payload.take("recordBefore").toObject();
            EXPECT_EQ(before.value("stamp").toString(), "2026-02-02T10:00:00Z");
            // Describes the state before the action: true for restore, whose prompt was seeded in
            // the trash, and false for trash itself.
            EXPECT_EQ(before.value("trashed").toBool(), c.trashed);
            EXPECT_FALSE(before.value("pinned").toBool());
            EXPECT_FALSE(before.value("archived").toBool());
        }
        // An exact comparison: any key besides the chosen value fails, as would a value of false,
        // since the prompt started unpinned.
        if (c.kind == WriteOpKind::promptTogglePin) {
            EXPECT_EQ(payload, QJsonObject({{"pinned", true}}));
        } else if (c.kind == WriteOpKind::promptToggleArchive) {
            EXPECT_EQ(payload, QJsonObject({{"archived", true}}));
        } else if (c.kind != WriteOpKind::promptToggleFavorite) {
            // Trash and restore have no value to send, so nothing may remain once the record is
            // removed.
            EXPECT_TRUE(payload.isEmpty());
        }
    }
    // Guards against an action that queues more than one operation, which the check of the last
    // one would not notice.
    EXPECT_EQ(savedOps().size(), 5);
}

// Two toggles bring the prompt back to where it began, yet both operations are kept. The first
// must still say true after the second has run, so a payload is a snapshot and not a view of the
// prompt.
TEST_F(LocalWritesTest, FavoriteTwiceQueuesTwoFullPayloadsOfTheirMoment) {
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
        EXPECT_EQ(op->payload().value("tags"), QJsonArray{"a"});
        // A fixed key count, so a change to the set of fields sent has to be made here as well.
        EXPECT_EQ(op->payload().size(), 11);
    }
    EXPECT_EQ(drains, 2);
}

// A fixed input of 12:30:05.678 gives 12:30:05, with the fraction dropped. The second half trashes
// a real prompt at the current time.
TEST_F(LocalWritesTest, TrashStampIsUtcWholeSecondsWithZ) {
    EXPECT_EQ(LocalWrites::trashTime(QDateTime(QDate(2026, 12, 11), QTime(12, 30, 5, 678), Qt::UTC)),
              "2026-12-11T12:30:05Z");
    const CachedPromptPtr prompt = addPrompt(1);
    actions.moveToTrash(prompt);
    // Anchored at both ends, so a fraction of a second or an offset such as +00:00 in place of Z
    // does not match.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(*savedPrompt(1)->deletedAt())
                    .hasMatch());
}

// After the delete no saved prompt is left to look the id up in, so the operation must name it.
TEST_F(LocalWritesTest, DeletePermanentlyRemovesTheRowAndQueuesItsId) {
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
TEST_F(LocalWritesTest, TrashedPromptLeavesTheListAndRestoreBringsItBack) {
    const CachedPromptPtr prompt = addPrompt(1);
    addPrompt(2);
    state().setSelectedPromptID(1);
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2, 1}));
    actions.moveToTrash(prompt);
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2}));
    EXPECT_EQ(state().selectedPromptID(), 1) << "selection stays";
    // Selection is kept by id, while this lookup goes through the visible list, which prompt 1 has
    // just left.
    EXPECT_FALSE(state().selectedVisiblePrompt());
    state().setSelectedScope(app::LibraryScope::trash);
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{1}));
    actions.restore(prompt);
    EXPECT_TRUE(state().visiblePrompts().isEmpty());
    state().setSelectedScope(app::LibraryScope::all);
    // The restored prompt returns to its old place after 2 and is not moved to the front.
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2, 1}));
}

// The title gains " (copy)", the flags are carried over, and the id is absent so that the payload
// does not name prompt 3.
TEST_F(LocalWritesTest, DuplicatePayloadRenamesKeepsDraftAndHasNoId) {
    const CachedPromptPtr prompt = addPrompt(3, [](Attributes& a) {
        a.title = "Intro";
        a.isDraft = true;
        a.favorite = true;
    });
    const std::optional<QJsonObject> payload = app::LibraryWindowController::duplicatePayload(*prompt);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->value("title"), "Intro (copy)");
    EXPECT_EQ(payload->value("isDraft"), true);
    EXPECT_EQ(payload->value("favorite"), true);
    EXPECT_FALSE(payload->contains("id"));
}

TEST_F(LocalWritesTest, BulkArchiveChangesOnlyPromptsThatDiffer) {
    const CachedPromptPtr a = addPrompt(1, [](Attributes& x) { x.archived = true; });
    const CachedPromptPtr b =
        addPrompt(2, [](Attributes& x) { x.contentUpdatedAt = "2026-02-02T10:00:00Z"; });
    const CachedPromptPtr c = addPrompt(3, [](Attributes& x) { x.archived = true; });
    const QList<CachedPromptPtr> selected{a, b, c};
    EXPECT_EQ(app::LibraryTexts::bulkArchiveTitle(selected), "Archive");

    // With 1 and 3 archived and 2 not, "all archived" is false, so the selection is archived.
    // Prompt 1 stays synced because nothing changed for it.
    bulkSetArchived(selected, !app::LibraryTexts::bulkAllArchived(selected));
    EXPECT_TRUE(b->archived());
    EXPECT_EQ(b->syncState(), SyncState::pendingUpdate);
    EXPECT_EQ(a->syncState(), SyncState::synced);
    QList<core::WriteOpPtr> ops = savedOps();
    ASSERT_EQ(ops.size(), 1);
    EXPECT_EQ(ops[0]->kind(), WriteOpKind::promptToggleArchive);
    EXPECT_EQ(ops[0]->targetId(), 2);
    // setArchived queues the content stamp, whereas toggleArchive in the table above leaves it
    // unset.
    EXPECT_EQ(ops[0]->lastSeenContentUpdatedAt(), "2026-02-02T10:00:00Z");
    EXPECT_EQ(drains, 1);

    // All archived now: the bar offers Unarchive, one operation per prompt.
    EXPECT_EQ(app::LibraryTexts::bulkArchiveTitle(selected), "Unarchive");
    // Now all are archived, so the argument becomes false and all three prompts change: 1 + 3 = 4
    // operations, and a second drain.
    bulkSetArchived(selected, !app::LibraryTexts::bulkAllArchived(selected));
    EXPECT_FALSE(a->archived() || b->archived() || c->archived());
    EXPECT_EQ(savedOps().size(), 4);
    EXPECT_EQ(drains, 2);
}

// The comparison ignores case but the stored spelling does not change: "ml" satisfies "ML" on
// prompt 1, while prompt 2 gets "ML" after "y".
TEST_F(LocalWritesTest, BulkAddTagAppendsOnlyWhereMissingIgnoringCase) {
    const CachedPromptPtr a = addPrompt(1, [](Attributes& x) { x.tagsJSON = R"(["ml","x"])"; });
    const CachedPromptPtr b = addPrompt(2, [](Attributes& x) { x.tagsJSON = R"(["y"])"; });
    bulkAddTag({a, b}, "ML");
    EXPECT_EQ(a->tags(), (QStringList{"ml", "x"}));
    EXPECT_EQ(b->tags(), (QStringList{"y", "ML"}));
    // An update is queued for prompt 1 as well, with its tags as they were.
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

TEST_F(LocalWritesTest, BulkTrashSharesOneStampAndQueuesInListOrder) {
    QList<CachedPromptPtr> prompts;
    // Neither ascending nor descending, so a queue sorted by id would fail the order check.
    for (qint64 id : {4, 2, 3, 1})
        prompts << addPrompt(id);
    const QDateTime modified = prompts[0]->localModifiedAt();
    bulkMoveToTrash(prompts);
    QList<qint64> targets;
    for (const auto& op : savedOps()) {
        EXPECT_EQ(op->kind(), WriteOpKind::promptDelete);
        EXPECT_FALSE(op->lastSeenContentUpdatedAt());
        targets << *op->targetId();
    }
    EXPECT_EQ(targets, (QList<qint64>{4, 2, 3, 1}));
    for (const auto& p : prompts) {
        // Comparing with the first prompt is enough to show that all four share one stamp.
        EXPECT_EQ(p->deletedAt(), prompts[0]->deletedAt());
        EXPECT_EQ(p->syncState(), SyncState::pendingDelete);
    }
    EXPECT_EQ(prompts[0]->localModifiedAt(), modified);
    EXPECT_EQ(drains, 1);
}

} // namespace
} // namespace cadrel::test
