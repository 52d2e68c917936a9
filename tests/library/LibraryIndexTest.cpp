#include "LibraryFixture.h"

#include "app/common/LibraryIndex.h"
#include "app/common/PromptEntriesAhead.h"
#include "core/store/StoreCheckAhead.h"

#include "tests/support/WaitUntil.h"

#include <QRandomGenerator>
#include <QSet>

namespace cadrel::test {
namespace {

class LibraryIndexTest : public LibraryFixture {};

QList<qint64> rowIds(const QList<app::IndexedPrompt>& rows) {
    QList<qint64> list;
    for (const app::IndexedPrompt& row : rows)
        list << row.prompt->id();
    return list;
}

// Everything a view reads from the index, compared with an index that read the store afresh.
void expectSameAsFreshRead(app::LibraryIndex& followed, core::LibraryStore& store, int step) {
    app::LibraryIndex fresh(&store);
    ASSERT_EQ(rowIds(followed.allRows()), rowIds(fresh.allRows())) << "step " << step;
    ASSERT_EQ(rowIds(followed.trashedRows()), rowIds(fresh.trashedRows())) << "step " << step;
    ASSERT_EQ(followed.allPrompts().size(), followed.allRows().size());
    for (qsizetype i = 0; i < followed.allRows().size(); ++i)
        ASSERT_EQ(followed.allPrompts().at(i), followed.allRows().at(i).prompt);
    ASSERT_EQ(followed.smartListCounts(), fresh.smartListCounts()) << "step " << step;
    ASSERT_EQ(followed.recentTags(8), fresh.recentTags(8)) << "step " << step;
    ASSERT_EQ(followed.recents(5), fresh.recents(5)) << "step " << step;
    for (const app::IndexedPrompt& row : followed.allRows())
        ASSERT_EQ(row.entry->folded.title().toByteArray(), row.prompt->title().toLower().toUtf8());
}

// The index follows saves by moving only the changed rows and counts; after any mix of inserts,
// changes, trashing and deletions, single or in bursts, it must equal a fresh read of the store,
// and views are told exactly which prompts changed.
TEST_F(LibraryIndexTest, FollowsSavesAsAFreshReadSeesThem) {
    app::LibraryIndex queries(m_store.get());
    app::LibraryIndex::Changes told;
    QObject::connect(&queries, &app::LibraryIndex::promptsChanged,
                     [&](const app::LibraryIndex::Changes& changes) {
                         told.all = told.all || changes.all;
                         told.ids.unite(changes.ids);
                     });
    QRandomGenerator rng(7);
    qint64 nextId = 1;
    QSet<qint64> changedSinceTold;
    QObject::connect(m_store.get(), &core::LibraryStore::changed, [&](const core::StoreChanges& changes) {
        for (const QList<qint64>* ids :
             {&changes.prompts.inserted, &changes.prompts.updated, &changes.prompts.deleted})
            changedSinceTold.unite(QSet<qint64>(ids->cbegin(), ids->cend()));
    });
    const auto change = [&] {
        const QList<core::CachedPromptPtr> every = m_store->allPrompts(true);
        const int action = every.isEmpty() ? 0 : rng.bounded(6);
        if (action == 0) {
            const qint64 id = nextId++;
            // Some share a modification time, so ties must keep the store's order.
            auto prompt = std::make_shared<core::CachedPrompt>([&] {
                Attributes a;
                a.id = id;
                a.title = QStringLiteral("p%1").arg(id);
                a.localModifiedAt = minutesAfterBase(rng.bounded(20));
                a.tagsJSON = QStringLiteral(R"(["t%1"])").arg(rng.bounded(12));
                a.favorite = rng.bounded(2);
                return a;
            }());
            m_store->insert(prompt);
            return;
        }
        const core::CachedPromptPtr p = every.at(rng.bounded(int(every.size())));
        if (action == 1)
            p->setLocalModifiedAt(minutesAfterBase(rng.bounded(20)));
        else if (action == 2)
            p->setDeletedAt(p->deletedAt() ? std::nullopt : std::optional<QString>("2026-01-01T00:00:00Z"));
        else if (action == 3)
            p->setTitle(QStringLiteral("t%1").arg(rng.bounded(1000)));
        else if (action == 4) {
            p->setFavorite(!p->favorite());
            p->setArchived(!p->archived());
            p->setLastUsedAt(minutesAfterBase(rng.bounded(30)));
        } else
            m_store->remove(p);
    };
    for (int step = 0; step < 300; ++step) {
        // Mostly single saves; now and then a burst large enough to be read again as a whole.
        const int burst = step % 25 == 0 ? 1 + rng.bounded(60) : 1 + rng.bounded(3);
        m_store->transaction([&] {
            for (int i = 0; i < burst; ++i)
                change();
        });
        ASSERT_NO_FATAL_FAILURE(expectSameAsFreshRead(queries, *m_store, step));
        if (step % 30 != 29)
            continue;
        ASSERT_TRUE(waitUntil([&] { return told.ids.contains(changedSinceTold); }, 5000)) << "step " << step;
        EXPECT_FALSE(told.all);
        ASSERT_EQ(told.ids, changedSinceTold) << "step " << step;
        told = {};
        changedSinceTold.clear();
    }
    m_store->clear();
    EXPECT_TRUE(queries.allPrompts().isEmpty());
    EXPECT_EQ(queries.smartListCounts(), app::LibraryIndex::SmartListCounts{});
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

// Opened over a library on disk, the index folds the bodies on a worker thread while the window
// appears; whoever searches waits for them. Every entry must then hold the texts of its prompt as
// it stands, including prompts saved while the worker was still reading the file.
TEST_F(LibraryIndexTest, BodiesFoldedAwayFromTheMainThreadMatchEachPromptAsItStands) {
    constexpr int prompts = 40;
    for (int id = 1; id <= prompts; ++id) {
        addPrompt(id, [id](Attributes& a) {
            a.promptText = QStringLiteral("Body %1 ÜBER Straße {{x}} word%1end").arg(id);
            a.promptDescription = QStringLiteral("Desc %1").arg(id);
        });
    }
    const std::unique_ptr<core::LibraryStore> store = reopen();
    app::LibraryIndex index(store.get());
    ASSERT_EQ(index.allRows().size(), prompts);
    // Saved before or after the worker read the file, depending on the machine: either way the
    // entry must show the new texts.
    store->prompt(7)->setPromptText(QStringLiteral("Rewritten SEVEN"));
    store->prompt(8)->setTitle(QStringLiteral("Renamed EIGHT"));
    store->save();

    index.awaitFoldedTexts();
    for (const app::IndexedPrompt& row : index.allRows()) {
        const core::CachedPrompt& p = *row.prompt;
        const app::FoldedText& folded = row.entry->folded;
        ASSERT_EQ(folded.title().toByteArray(), p.title().toLower().toUtf8()) << p.id();
        ASSERT_EQ(folded.description().toByteArray(), p.promptDescription()->toLower().toUtf8()) << p.id();
        ASSERT_EQ(folded.text().toByteArray(), p.promptText().toLower().toUtf8()) << p.id();
        EXPECT_EQ(index.index().variableCount(p, *row.entry), p.id() == 7 ? 0 : 1) << p.id();
    }

    // A search at once in a window over a new index waits for its texts and finds the words of
    // the bodies read from the file.
    app::LibraryIndex fresh(store.get());
    app::LibraryWindowState state(&fresh);
    state.setSearchQuery(QStringLiteral("word12end"));
    EXPECT_EQ(ids(state.visiblePrompts()), QList<qint64>{12});
    state.setSearchQuery(QStringLiteral("über straße"));
    EXPECT_EQ(state.visiblePrompts().size(), prompts - 1);
}

// A library large enough that its entries are described on several threads: each entry says what
// its prompt holds (tags as stored and case-folded, modified and used times).
TEST_F(LibraryIndexTest, EntriesMadeOnSeveralThreadsDescribeTheirPrompts) {
    const QStringList tagLists{R"([])", R"(["AI","Straße"])", R"(["ai", "ÜBER"])", R"(["with \"quote\""])",
                               R"(["emoji 🙂"])"};
    const qint64 count = qint64(app::PromptSearchIndex::kParallelDescribeCount) + 500;
    m_store->transaction([&] {
        for (qint64 id = 1; id <= count; ++id) {
            Attributes a;
            a.id = id;
            a.title = QStringLiteral("P%1").arg(id);
            a.promptText = QStringLiteral("body %1").arg(id);
            a.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
            a.localModifiedAt = minutesAfterBase(int(id));
            if (id % 3 == 0)
                a.lastUsedAt = minutesAfterBase(int(id) + 7);
            a.tagsJSON = tagLists.at(id % tagLists.size());
            m_store->insert(std::make_shared<core::CachedPrompt>(a));
        }
    });
    const std::unique_ptr<core::LibraryStore> store = reopen();
    app::LibraryIndex index(store.get());
    ASSERT_EQ(index.allRows().size(), count);
    for (const app::IndexedPrompt& row : index.allRows()) {
        const core::CachedPrompt& p = *row.prompt;
        const app::PromptSearchIndex::Entry& e = *row.entry;
        ASSERT_EQ(e.tags, p.tags()) << p.id();
        QStringList folded;
        for (const QString& tag : p.tags())
            folded << tag.toCaseFolded();
        ASSERT_EQ(e.foldedTags, folded) << p.id();
        ASSERT_EQ(e.modifiedMs, p.localModifiedAt().toMSecsSinceEpoch()) << p.id();
        ASSERT_EQ(e.lastUsedMs.has_value(), p.id() % 3 == 0) << p.id();
        ASSERT_EQ(e.lastUsedMs.value_or(-1), p.lastUsedAt() ? p.lastUsedAt()->toMSecsSinceEpoch() : -1)
            << p.id();
    }
    // Every entry has its own version.
    QSet<quint64> versions;
    for (const app::IndexedPrompt& row : index.allRows())
        versions.insert(row.entry->version);
    EXPECT_EQ(versions.size(), count);
}

// At the program's start the entries are described on the threads that read the prompts, before
// anything else holds them; the index's first read takes an entry only for a prompt that still has
// the dates and tags it was described from. Prompts saved in between (tags, use, modification, the
// trash, a new one) must read as they stand, as must a library whose reading was told to stop
// describing before it began.
TEST_F(LibraryIndexTest, EntriesDescribedAsTheRowsAreReadStandOnlyForPromptsStillAsTheyWere) {
    const QStringList tagLists{R"([])", R"(["AI","Straße"])", R"(["ai", "ÜBER"])", R"(["with \"quote\""])"};
    constexpr int count = 60;
    for (int id = 1; id <= count; ++id) {
        addPrompt(id, [&](Attributes& a) {
            a.tagsJSON = tagLists.at(id % tagLists.size());
            if (id % 4 == 0)
                a.lastUsedAt = minutesAfterBase(id + 3);
        });
    }
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "told to stop first" : "described as read");
        // Each round saves its own changes to the same file, and adds one more prompt.
        const int round = stopFirst ? 1 : 0;
        const int stored = count + round;
        const auto ahead = std::make_shared<app::PromptEntriesAhead>();
        if (stopFirst)
            ahead->enough();
        core::StoreCheckAhead check({m_temp.config()});
        check.readPromptRows(ahead->visitor());
        const std::unique_ptr<core::LibraryStore> store =
            core::LibraryStore::openFirstAvailable({m_temp.config()}, &check);
        ASSERT_TRUE(store);
        // The first use waits for every part, so these saves follow the describing.
        store->prompt(3)->setTagsJSON(QStringLiteral(R"(["renamed %1"])").arg(round));
        store->prompt(5)->setLastUsedAt(minutesAfterBase(500 + round));
        store->prompt(8 + round * 4)->setLastUsedAt(std::nullopt);
        store->prompt(9)->setLocalModifiedAt(minutesAfterBase(900 + round));
        store->prompt(10 + round)->setDeletedAt(QStringLiteral("2026-01-01T00:00:00Z"));
        Attributes added;
        added.id = stored + 1;
        added.title = QStringLiteral("added");
        added.localModifiedAt = minutesAfterBase(1000);
        added.tagsJSON = QStringLiteral(R"(["new"])");
        store->insert(std::make_shared<core::CachedPrompt>(added));
        store->save();

        app::LibraryIndex index(store.get());
        index.takeEntriesDescribedAhead(ahead);
        ASSERT_EQ(index.allRows().size() + index.trashedRows().size(), stored + 1);
        for (const QList<app::IndexedPrompt>* rows : {&index.allRows(), &index.trashedRows()}) {
            for (const app::IndexedPrompt& row : *rows) {
                const core::CachedPrompt& p = *row.prompt;
                const app::PromptSearchIndex::Entry& e = *row.entry;
                ASSERT_EQ(e.tags, p.tags()) << p.id();
                ASSERT_EQ(e.modifiedMs, p.localModifiedAt().toMSecsSinceEpoch()) << p.id();
                ASSERT_EQ(e.lastUsedMs,
                          p.lastUsedAt() ? std::optional(p.lastUsedAt()->toMSecsSinceEpoch()) : std::nullopt)
                    << p.id();
            }
        }
        // The texts are folded from the file meanwhile, as at every start.
        index.awaitFoldedTexts();
        expectSameAsFreshRead(index, *store, 0);
        QSet<quint64> versions;
        for (const QList<app::IndexedPrompt>* rows : {&index.allRows(), &index.trashedRows()}) {
            for (const app::IndexedPrompt& row : *rows)
                versions.insert(row.entry->version);
        }
        EXPECT_EQ(versions.size(), stored + 1);
        EXPECT_FALSE(versions.contains(0));
    }
}

} // namespace
} // namespace cadrel::test
