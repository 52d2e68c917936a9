#include "LibraryFixture.h"

#include "app/common/LibraryIndex.h"

#include <QRandomGenerator>

namespace cadrel::test {
namespace {

class LibraryIndexTest : public LibraryFixture {};

// The live queries follow each save incrementally; they must always equal a fresh read.
TEST_F(LibraryIndexTest, FollowSavesInTheStoresOrder) {
    app::LibraryIndex queries(m_store.get());
    QRandomGenerator rng(7);
    qint64 nextId = 1;
    for (int step = 0; step < 300; ++step) {
        const QList<core::CachedPromptPtr> every = m_store->allPrompts(true);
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
        QList<core::CachedPromptPtr> trashed = m_store->allPrompts(true);
        trashed.removeIf([](const core::CachedPromptPtr& p) { return !p->isSoftDeleted(); });
        ASSERT_EQ(ids(queries.trashedPrompts()), ids(trashed)) << "step " << step;
        for (const app::IndexedPrompt& row : queries.allRows())
            ASSERT_EQ(row.entry->folded.title().toByteArray(), row.prompt->title().toLower().toUtf8());
    }
    m_store->clear();
    EXPECT_TRUE(queries.allPrompts().isEmpty());
}

// The read model's derived values equal what the views computed from a full read, and follow saves.
TEST_F(LibraryIndexTest, CountsRecentsAndTagsFollowTheStore) {
    app::LibraryIndex index(m_store.get());
    addPrompt(1, [](Attributes& a) {
        a.favorite = true;
        a.tagsJSON = R"(["Work","ml"])";
        a.lastUsedAt = minutesAfterBase(50);
    });
    addPrompt(2, [](Attributes& a) {
        a.pinned = true;
        a.archived = true;
        a.tagsJSON = R"(["work","home"])";
    });
    addPrompt(3, [](Attributes& a) {
        a.isDraft = true;
        a.hasVariables = true;
        a.shareToken = "tok";
        a.lastUsedAt = minutesAfterBase(10);
    });
    addPrompt(4, [](Attributes& a) { a.deletedAt = "2026-01-01T00:00:00Z"; });

    app::LibraryIndex::SmartListCounts expected;
    expected.all = 3;
    expected.recent = 2;
    expected.favorites = 1;
    expected.pinned = 1;
    expected.shared = 1;
    expected.withVariables = 1;
    expected.drafts = 1;
    expected.archived = 1;
    expected.trash = 1;
    EXPECT_EQ(index.smartListCounts(), expected);
    // Used ones by their use (1 at +50, 3 at +10), the unused by their change (2 at +2).
    EXPECT_EQ(ids(index.recents()), (QList<qint64>{1, 3, 2}));
    EXPECT_EQ(ids(index.recents(1)), QList<qint64>{1});
    // Newest change first: 3 (no tags), 2, 1; "Work" repeats "work" ignoring case.
    EXPECT_EQ(index.recentTags(10), (QStringList{"work", "home", "ml"}));
    EXPECT_EQ(index.recentTags(2), (QStringList{"work", "home"}));

    m_store->touchLastUsed(2, minutesAfterBase(90));
    m_store->prompt(1)->setFavorite(false);
    m_store->save();
    EXPECT_EQ(ids(index.recents()), (QList<qint64>{2, 1, 3}));
    EXPECT_EQ(index.smartListCounts().favorites, 0);
    EXPECT_EQ(index.smartListCounts().recent, 3);
}

} // namespace
} // namespace cadrel::test
