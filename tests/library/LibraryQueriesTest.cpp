/*
 * Makes 300 random inserts, edits, trash toggles and removals in one store and, after each,
 * compares the rows of a single long-lived query object with lists taken directly from the store.
 */
#include "LibraryFixture.h"

#include "app/library/LibraryQueries.h"

#include <QRandomGenerator>

namespace cadrel::test {
namespace {

class LibraryQueriesTest : public LibraryFixture {};

// The live queries follow each save incrementally; they must always equal a fresh read.
TEST_F(LibraryQueriesTest, FollowSavesInTheStoresOrder) {
    // Created once, before the loop, so it has to follow each step instead of reading the store
    // anew.
    app::LibraryQueries queries(m_store.get());
    // The fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    QRandomGenerator rng(7);
    qint64 nextId = 1;
    for (int step = 0; step < 300; ++step) {
        const QList<core::CachedPromptPtr> every = m_store->allPrompts(true);
        // An empty store forces an insert, as the other actions need a row to pick; 4 falls
        // through to removal.
        const int action = every.isEmpty() ? 0 : rng.bounded(5);
        if (action == 0) {
            const qint64 id = nextId++;
            // Some share a modification time, so ties must keep the store's order.
            addPrompt(id, [&](Attributes& a) { a.localModifiedAt = minutesAfterBase(rng.bounded(20)); });
        } else {
            const core::CachedPromptPtr p = every.at(rng.bounded(int(every.size())));
            if (action == 1)
                p->setLocalModifiedAt(minutesAfterBase(rng.bounded(20)));
            else if (action == 2)
                p->setDeletedAt(p->deletedAt() ? std::nullopt
                                               : std::optional<QString>("2026-01-01T00:00:00Z"));
            else if (action == 3)
                p->setTitle(QStringLiteral("t%1").arg(step));
            else
                m_store->remove(p);
            m_store->save();
        }
        ASSERT_EQ(ids(queries.allPrompts()), ids(m_store->allPrompts(false))) << "step " << step;
        // This list holds live prompts too; dropping them keeps the order, so the comparison also
        // checks sorting.
        QList<core::CachedPromptPtr> trashed = m_store->allPrompts(true);
        trashed.removeIf([](const core::CachedPromptPtr& p) { return !p->isSoftDeleted(); });
        ASSERT_EQ(ids(queries.trashedPrompts()), ids(trashed)) << "step " << step;
        // Catches a folded title left stale by a rename.
        for (const app::IndexedPrompt& row : queries.allRows())
            ASSERT_EQ(row.entry->lowerTitle, row.prompt->title().toLower().toUtf8());
    }
    m_store->clear();
    EXPECT_TRUE(queries.allPrompts().isEmpty());
}

} // namespace
} // namespace cadrel::test
