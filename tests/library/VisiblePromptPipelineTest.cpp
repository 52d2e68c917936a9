/*
 * Checks which prompts a library window lists, and in what order, as the scope, collection,
 * filters, sort and search text change. The tests put prompts in the store, set inputs on the
 * window state and compare the ids or titles that visiblePrompts() returns with a written list or
 * with one worked out another way: a QCollator sort, a plain substring scan, or a fresh pipeline.
 * One window state serves a whole test in most cases, so an input stays set until something
 * replaces it. Store changes reach the index after the save, and title keys are made in the
 * background, so tests that depend on either wait before they compare.
 */
#include "LibraryFixture.h"

#include "app/library-model/LibrarySearch.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library-model/VisiblePromptPipeline.h"
#include "tests/support/WaitUntil.h"

#include <QCollator>
#include <QRandomGenerator>

#include <algorithm>

namespace cadrel::test {
namespace {

using app::LibraryScope;
using app::PromptListFilters;
using app::PromptSort;
using core::OutputType;

class VisiblePromptPipelineTest : public LibraryFixture {};

// Ids were added in rising order and list newest first, so within a scope the higher id leads
// unless a pinned prompt goes before it. Each prompt differs from the plain prompt 1 in the few
// attributes that decide which scopes take it.
TEST_F(VisiblePromptPipelineTest, EachScopeListsItsBaseSetPinnedFirst) {
    addPrompt(1);
    addPrompt(2, [](Attributes& a) { a.isDraft = true; });
    addPrompt(3, [](Attributes& a) { a.archived = true; });
    // Archived wins over the other two attributes: this prompt is a draft and has been used, yet
    // it is expected under archived only, not under drafts or recent.
    addPrompt(4, [](Attributes& a) {
        a.archived = a.isDraft = true;
        a.lastUsedAt = minutesAfterBase(1);
    });
    addPrompt(5, [](Attributes& a) { a.favorite = true; });
    addPrompt(6, [](Attributes& a) { a.pinned = true; });
    addPrompt(7, [](Attributes& a) { a.shareToken = QString(); }); // an empty token still counts
    addPrompt(8, [](Attributes& a) { a.hasVariables = true; });    // flag set, text has none
    // A used draft: recent lists it although the all scope leaves drafts out.
    addPrompt(9, [](Attributes& a) {
        a.isDraft = true;
        a.lastUsedAt = minutesAfterBase(2);
    });
    // Deletion wins over the pin when scopes are chosen, so the pinned scope lists 6 alone. Inside
    // the trash the pin still counts: 10 comes before the newer 11.
    addPrompt(10, [](Attributes& a) {
        a.deletedAt = "2026-03-02T00:00:00Z";
        a.pinned = true;
    });
    addPrompt(11, [](Attributes& a) {
        a.deletedAt = "2026-03-02T00:00:00Z";
        a.archived = a.isDraft = true;
    });
    addPrompt(12, [](Attributes& a) { a.promptText = "{{x}}"; }); // text has variables, flag off

    // The all scope shows the exclusions together: drafts 2, 4, 9 and 11, archived 3 and deleted
    // 10 are missing, pinned 6 leads, and the rest follow newest first as 12, 8, 7, 5, 1. The
    // withVariables scope goes by the stored flag, so it takes 8 and not 12.
    const struct {
        LibraryScope scope;
        QList<qint64> ids;
    } cases[] = {
        {LibraryScope::all, {6, 12, 8, 7, 5, 1}},
        {LibraryScope::recent, {9}},
        {LibraryScope::favorites, {5}},
        {LibraryScope::pinned, {6}},
        {LibraryScope::shared, {7}},
        {LibraryScope::withVariables, {8}},
        {LibraryScope::drafts, {9, 2}},
        {LibraryScope::archived, {4, 3}},
        {LibraryScope::trash, {10, 11}},
    };
    for (const auto& c : cases) {
        state().setSelectedScope(c.scope);
        EXPECT_EQ(ids(state().visiblePrompts()), c.ids) << app::LibraryScopes::title(c.scope).toStdString();
    }
}

// Of the members 1, 2, 3 and 5, the archived 3 and the deleted 5 are left out and the draft 2
// stays. Prompt 4 is a plain prompt outside the collection, so a list that ignored membership
// would show it.
TEST_F(VisiblePromptPipelineTest, CollectionListsKnownMembersWithDraftsButNotArchived) {
    addPrompt(1);
    addPrompt(2, [](Attributes& a) { a.isDraft = true; });
    addPrompt(3, [](Attributes& a) { a.archived = true; });
    addPrompt(4);
    addPrompt(5, [](Attributes& a) { a.deletedAt = "2026-03-02T00:00:00Z"; });

    state().setSelectedCollectionID(40);
    // A selected collection without members must give an empty list, not fall back to the whole
    // library.
    EXPECT_TRUE(state().visiblePrompts().isEmpty()) << "members not loaded yet";

    // Members are listed in the cache's order, not the service's.
    state().setCollectionMembers(40, {1, 2, 3, 5});
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2, 1}));

    // The recent scope still decides the order inside a collection.
    state().setSelectedScope(LibraryScope::recent);
    // Neither prompt was given a time of last use, so the recent scope on its own would list
    // neither. With a collection selected the members are still listed, and the two unused ones
    // keep the cache's order.
    EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{2, 1}));
}

// The texts overlap on purpose. "hello" is in the title of 1 and in the prompt text of 3, and the
// tag "writing" is on both in different case, so one query can show that a match does not depend
// on the field or on case.
TEST_F(VisiblePromptPipelineTest, SearchMatchesTagTermsAndFreeText) {
    addPrompt(1, [](Attributes& a) {
        a.title = "Hello World";
        a.tagsJSON = R"(["AI","writing"])";
    });
    addPrompt(2, [](Attributes& a) {
        a.title = "Other";
        a.promptDescription = "Some DESC here";
        a.tagsJSON = R"(["ai-tools"])";
    });
    addPrompt(3, [](Attributes& a) {
        a.title = "Third";
        a.promptText = "Body Text with hello";
        a.tagsJSON = R"(["Writing"])";
    });

    const struct {
        const char* query;
        QList<qint64> ids;
    } cases[] = {
        {"", {3, 2, 1}},         {"#ai", {1}},               // whole tag, case ignored; not "ai-tools"
        {"#AI #writing", {1}},                               // both tags needed
        {"#writing", {3, 1}},    {"#ai-", {}},               // no prefix matching
        {"hello world", {1}},    {"hello    world", {1}},    // several spaces are one
        {"world hello", {}},                                 // words in order, next to each other
        {"desc", {2}},                                       // description
        {"body text", {3}},                                  // prompt text
        {"hello", {3, 1}},       {"#writing hello", {3, 1}}, // a tag term and a word must both match
        {"#writing third", {3}}, {"#", {}},                  // a lone "#" is searched as text
        {"#nosuch", {}},
    };
    // The queries run one after another on the same window state, so a list wrongly kept from the
    // previous query would show up as a mismatch in the next one.
    for (const auto& c : cases) {
        state().setSearchQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(ids(state().visiblePrompts()), c.ids) << c.query;
    }
}

// Each filter has one prompt that passes it and at least one near miss, such as the same model
// name in other case. Without a filter the all scope gives 4, 3, 2, 1, because 5 is a draft.
TEST_F(VisiblePromptPipelineTest, EveryFilterNarrowsTheList) {
    addPrompt(1, [](Attributes& a) {
        a.favorite = true;
        a.model = "gpt-4o";
    });
    addPrompt(2, [](Attributes& a) {
        a.shareToken = QString();
        a.model = "GPT-4o";
    });
    // The variables filter reads the prompt text, unlike the withVariables scope, which goes by
    // the flag. So this prompt passes without the flag being set here, and prompt 4, which has the
    // flag alone, does not.
    addPrompt(3, [](Attributes& a) {
        a.promptText = "Hi {{name}}";
        a.outputTypeRaw = "code";
    });
    addPrompt(4, [](Attributes& a) {
        a.hasVariables = true;
        a.outputTypeRaw = "json";
    }); // flag only
    // The time of last use puts this draft in the recent scope. The all scope drops drafts before
    // the drafts filter could keep them, so there the same filter finds nothing.
    addPrompt(5, [](Attributes& a) {
        a.isDraft = true;
        a.lastUsedAt = minutesAfterBase(0);
    });

    // Starts from default filters and applies one edit, so that each case names only the fields it
    // changes.
    const auto with = [](auto edit) {
        PromptListFilters f;
        edit(f);
        return f;
    };
    const struct {
        const char* name;
        LibraryScope scope;
        PromptListFilters filters;
        QList<qint64> ids;
    } cases[] = {
        {"none", LibraryScope::all, {}, {4, 3, 2, 1}},
        {"favorites", LibraryScope::all, with([](auto& f) { f.favoritesOnly = true; }), {1}},
        {"shared", LibraryScope::all, with([](auto& f) { f.sharedOnly = true; }), {2}},
        {"variables by text", LibraryScope::all, with([](auto& f) { f.hasVariables = true; }), {3}},
        {"drafts", LibraryScope::recent, with([](auto& f) { f.draftsOnly = true; }), {5}},
        {"drafts hidden by scope", LibraryScope::all, with([](auto& f) { f.draftsOnly = true; }), {}},
        {"output type", LibraryScope::all, with([](auto& f) { f.outputType = OutputType::json; }), {4}},
        {"model exact", LibraryScope::all, with([](auto& f) { f.model = "gpt-4o"; }), {1}},
        {"model other case", LibraryScope::all, with([](auto& f) { f.model = "GPT-4O"; }), {}},
        {"empty model", LibraryScope::all, with([](auto& f) { f.model = ""; }), {}},
        {"two filters",
         LibraryScope::all,
         with([](auto& f) {
             // Prompt 1 is the only favorite and prompt 2 the only one with this exact model, so a
             // list that obeyed just one of the two filters would not be empty.
             f.favoritesOnly = true;
             f.model = "GPT-4o";
         }),
         {}},
    };
    // Scope and filters are both set for every case, since the window state keeps them: otherwise
    // the recent scope of the "drafts" case would carry over into the next one.
    for (const auto& c : cases) {
        state().setSelectedScope(c.scope);
        state().setListFilters(c.filters);
        EXPECT_EQ(ids(state().visiblePrompts()), c.ids) << c.name;
    }
}

TEST_F(VisiblePromptPipelineTest, EverySortPutsPinnedFirstAndKeepsTiesInQueryOrder) {
    // Query order (newest localModifiedAt first) is 6, 5, 4, 3, 2, 1.
    addPrompt(1, [](Attributes& a) {
        a.title = "banana";
        a.copyCount = 5;
        a.lastUsedAt = minutesAfterBase(10);
    });
    addPrompt(2, [](Attributes& a) {
        a.title = "Apple";
        a.copyCount = 5;
    });
    // The two pinned prompts are sorted between themselves too. This one is older than 6 but has
    // more copies (1 against 0), has been used, and has the earlier title, so it follows 6 under
    // newest and leads it under the other four sorts.
    addPrompt(3, [](Attributes& a) {
        a.title = "cherry";
        a.pinned = true;
        a.copyCount = 1;
        a.lastUsedAt = minutesAfterBase(5);
    });
    addPrompt(4, [](Attributes& a) {
        a.title = "apple";
        a.copyCount = 9;
        a.lastUsedAt = minutesAfterBase(20);
    });
    addPrompt(5, [](Attributes& a) {
        a.title = "Date";
        a.copyCount = 5;
    });
    addPrompt(6, [](Attributes& a) {
        a.title = "elder";
        a.pinned = true;
        a.copyCount = 0;
    });

    // Each row is the pinned pair followed by the other four, both in the order of the sort. For
    // recentlyUsed that is 3 (minute 5) before 6 (never used), then 4 (minute 20), 1 (minute 10),
    // and the unused 5 and 2.
    const struct {
        PromptSort sort;
        QList<qint64> ids;
    } cases[] = {
        {PromptSort::newest, {6, 3, 5, 4, 2, 1}},       {PromptSort::oldest, {3, 6, 1, 2, 4, 5}},
        {PromptSort::mostCopied, {3, 6, 4, 5, 2, 1}},   // 5, 2, 1 tie at 5 copies
        {PromptSort::recentlyUsed, {3, 6, 4, 1, 5, 2}}, // never used keep query order
        {PromptSort::alphabetical, {3, 6, 4, 2, 1, 5}}, // "apple" and "Apple" tie: query order
    };
    for (const auto& c : cases) {
        state().setListSort(c.sort);
        EXPECT_EQ(ids(state().visiblePrompts()), c.ids) << app::PromptSorts::rawValue(c.sort).toStdString();
    }
}

// Titles whose order takes a locale's collation: case, accents, case folding that changes the
// length, digits (not read as numbers), empty, emoji. The keys are made on a worker before the
// first sort; the order is the collator's own, ties in query order (newest first).
TEST_F(VisiblePromptPipelineTest, AlphabeticalOrderFollowsTheLocalesCollationIgnoringCase) {
    const QStringList names{"zebra",  "Apple",  "apple",   "Äpfel",    "",       "10 tips",
                            "2 ways", "émigré", "Emoji 😀", "😀 smile",  "Zürich", "ÉCOLE",
                            "ecole",  "straße", "STRASSE", "İstanbul", "a10",    "a9"};
    // Ids rise along the list, so the query order, newest first, is the list backwards. The
    // expected titles are reversed below for that reason.
    for (qsizetype i = 0; i < names.size(); ++i)
        addPrompt(i + 1, [&](Attributes& a) { a.title = names.at(i); });
    const QLocale before;
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Swedish, QLocale::Sweden)}) {
        // The default is set before the index and window are built, so each locale gets its own
        // pair instead of one built under the previous default.
        QLocale::setDefault(locale);
        app::LibraryIndex index(m_store.get());
        app::LibraryWindowState window(&index);
        QStringList expected = names;
        std::reverse(expected.begin(), expected.end());
        QCollator collator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The sort has to be stable over the reversed list, or ties would lose the query order.
        // For example "straße" folds to "strasse" and ties with "STRASSE", which was added later
        // and so comes first.
        std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            return collator.compare(a.toCaseFolded(), b.toCaseFolded()) < 0;
        });
        // The first read of the list starts the making of the title keys. Waiting for them before
        // the sort is switched means the alphabetical order is built from finished keys.
        window.visiblePrompts();
        ASSERT_TRUE(waitUntil([&] { return !index.index().makingTitleKeys(); }));
        window.setListSort(PromptSort::alphabetical);
        EXPECT_EQ(titles(window.visiblePrompts()), expected) << locale.name().toStdString();
        // The written list also pins the English order apart from the collator used above. Digits
        // compare one by one, so "10 tips" comes before "2 ways" and "a10" before "a9", and
        // "Äpfel" comes before "apple" because f sorts before p.
        if (locale.language() == QLocale::English) {
            EXPECT_EQ(titles(window.visiblePrompts()),
                      (QStringList{"", "😀 smile", "10 tips", "2 ways", "a10", "a9", "Äpfel", "apple", "Apple",
                                   "ecole", "ÉCOLE", "émigré", "Emoji 😀", "İstanbul", "STRASSE", "straße",
                                   "zebra", "Zürich"}));
        }
    }
    QLocale::setDefault(before);
}

// A title changed while the keys are being made ahead sorts by its new text, whether the sort
// comes once the keys are in or while they are still being made (a sort of many titles then
// waits for them).
TEST_F(VisiblePromptPipelineTest, ATitleChangedWhileKeysAreMadeAheadSortsByItsNewTitle) {
    // Numbers are padded to four digits so that plain string order equals number order, up to
    // "Title 1200". The is_sorted check below compares the strings directly and relies on this.
    for (qint64 id = 1; id <= 1200; ++id)
        addPrompt(id,
                  [&](Attributes& a) { a.title = QStringLiteral("Title %1").arg(id, 4, 10, QChar('0')); });
    QStringList renamedTitles;
    for (const qint64 renamedId : {150, 151}) {
        // Both rounds read the same store through a new index and window, so the keys are made
        // again each time. In the second round prompt 150 already has its new title, which is why
        // the renamed titles are collected across rounds.
        app::LibraryIndex index(m_store.get());
        app::LibraryWindowState window(&index);
        window.visiblePrompts(); // reads the library: the keys are now being made
        const core::CachedPromptPtr renamed = m_store->prompt(renamedId);
        renamed->setTitle(QStringLiteral("A first %1").arg(renamedId));
        m_store->save();
        renamedTitles << renamed->title();
        // Only the first round lets the keys finish. The round for 151 goes straight on to the
        // sort, so the rename and the sort may both fall while keys are still being made.
        if (renamedId == 150) {
            ASSERT_TRUE(waitUntil([&] { return !index.index().makingTitleKeys(); }));
        }
        window.setListSort(PromptSort::alphabetical);
        const QStringList shown = titles(window.visiblePrompts());
        ASSERT_EQ(shown.size(), 1200);
        // "A first 150" and "A first 151" sort before every "Title ...", so a prompt sorted by its
        // old key would be found near its number instead of at the front.
        EXPECT_EQ(shown.mid(0, renamedTitles.size()), renamedTitles);
        EXPECT_EQ(shown.at(renamedTitles.size()), "Title 0001");
        EXPECT_FALSE(shown.contains(QStringLiteral("Title %1").arg(renamedId, 4, 10, QChar('0'))));
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    }
}

// The times of last use give 1, 3, 2. Sorting by newest would give 3, 2, 1, and the 100 copies of
// prompt 2 would bring it to the front under mostCopied, so a sort that took effect would be seen.
TEST_F(VisiblePromptPipelineTest, RecentScopeIgnoresTheChosenSort) {
    addPrompt(1, [](Attributes& a) { a.lastUsedAt = minutesAfterBase(30); });
    addPrompt(2, [](Attributes& a) {
        a.lastUsedAt = minutesAfterBase(10);
        a.copyCount = 100;
    });
    addPrompt(3, [](Attributes& a) { a.lastUsedAt = minutesAfterBase(20); });
    state().setSelectedScope(LibraryScope::recent);
    for (PromptSort sort : app::PromptSorts::allCases()) {
        state().setListSort(sort);
        EXPECT_EQ(ids(state().visiblePrompts()), (QList<qint64>{1, 3, 2}));
    }
}

// A library large enough to be searched on several threads finds exactly what a literal search of
// the lower-cased texts finds, in the list's order.
TEST_F(VisiblePromptPipelineTest, ALargeLibrarySearchedOnSeveralThreadsFindsWhatALiteralSearchFinds) {
    const QStringList words{"alpha", "Beta", "straße", "ÜBER", "gamma", "delta"};
    QRandomGenerator rng(5);
    // Counted from the pipeline's own constant, so the library stays 1000 rows above it if the
    // constant changes.
    const qint64 count = app::VisiblePromptPipeline::kParallelSearchRows + 1000;
    m_store->transaction([&] {
        for (qint64 id = 1; id <= count; ++id) {
            Attributes a;
            a.id = id;
            // The id after the word gives number queries something to find: "a 77" matches "alpha
            // 77" and "delta 771". Going on to "a 7" then widens the list again.
            a.title = words.at(rng.bounded(6)) + QStringLiteral(" %1").arg(id);
            a.promptText = words.at(rng.bounded(6)) + " " + words.at(rng.bounded(6));
            a.createdAt = "2026-01-01T00:00:00Z";
            // With only 50 different times for this many rows, many rows tie, so the comparison
            // also checks that rows with equal times stay in the list's order.
            a.localModifiedAt = minutesAfterBase(int(rng.bounded(50)));
            m_store->insert(std::make_shared<core::CachedPrompt>(a));
        }
    });
    // Typed, deleted and typed again: narrowed, taken back from an earlier list and searched anew.
    for (const QString& query :
         {QStringLiteral("a"), QStringLiteral("al"), QStringLiteral("alp"), QStringLiteral("alp "),
          QStringLiteral("al"), QStringLiteral("a"), QStringLiteral("ag"), QStringLiteral(""),
          QStringLiteral("BETA gam"), QStringLiteral("über"), QStringLiteral("a 77"), QStringLiteral("a 7"),
          QStringLiteral("nothing")}) {
        state().setSearchQuery(query);
        QList<qint64> literal;
        // As the search field reads it: words apart by single spaces.
        const QString needle = app::LibrarySearch::parseSearch(query).freeText.toLower();
        // allPrompts() gives the query order, and no prompt here is pinned or sorted otherwise, so
        // the matches can be compared with the shown list position by position. Title and prompt
        // text are the only searchable texts set above.
        for (const core::CachedPromptPtr& p : m_queries->allPrompts()) {
            if (p->title().toLower().contains(needle) || p->promptText().toLower().contains(needle))
                literal << p->id();
        }
        EXPECT_EQ(ids(state().visiblePrompts()), literal) << query.toStdString();
    }
}

} // namespace
} // namespace cadrel::test

namespace cadrel::test {
namespace {

// Typing more narrows the last list instead of recomputing it; the result must be exactly what a
// full run gives, whatever is typed, deleted or changed in between.
TEST_F(VisiblePromptPipelineTest, NarrowingByTypingEqualsAFullRun) {
    // "ALP" is the start of "alpha" in other case, and the tags "AI" and "ai" differ only in case,
    // so narrowing has to ignore case just as a full search does.
    const QStringList words{"alpha", "beta", "Gamma", "delta", "ALP"};
    const QStringList tags{"AI", "ai", "work", "home"};
    QRandomGenerator rng(11);
    for (qint64 id = 1; id <= 120; ++id) {
        addPrompt(id, [&](Attributes& a) {
            a.title = words.at(rng.bounded(5)) + " " + words.at(rng.bounded(5));
            a.promptText = words.at(rng.bounded(5));
            a.tagsJSON = QStringLiteral(R"(["%1"])").arg(tags.at(rng.bounded(4)));
            a.pinned = id % 9 == 0;
            a.favorite = id % 2 == 0;
        });
    }
    // Forward steps narrow and backward steps widen. "#ai al #work" adds a tag after a word and
    // finds nothing, as each prompt has one tag; the "#ai al" after it must bring the rows back.
    // "alpha bx" followed by "alpha b" does the same for words.
    const QStringList typed{"#",        "#a",       "#ai",      "#ai ",         "#ai a",    "#ai al",
                            "#ai alp",  "#ai alph", "#ai al",   "#ai al #work", "#ai al",   "#ai a",
                            "#ai ad",   "al",       "alp",      "alpha b",      "alpha be", "alpha be ",
                            "ALPHA BE", "alpha b",  "alpha bx", "alpha b",      "x"};
    app::PromptListFilters favorites;
    favorites.favoritesOnly = true;
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            state().setListFilters(favorites);
        for (const QString& query : typed) {
            state().setSearchQuery(query);
            app::PipelineInputs inputs;
            inputs.searchQuery = query;
            inputs.filters = state().listFilters();
            // A new pipeline for each query has no earlier list to narrow, so it does the full run
            // that the window's result is held against. Inputs not set here keep their defaults,
            // as the window state does in this test.
            app::VisiblePromptPipeline full(m_queries->index());
            EXPECT_EQ(ids(state().visiblePrompts()),
                      ids(full.visiblePrompts(inputs, m_queries->allRows(), m_queries->trashedRows())))
                << query.toStdString();
        }
        // A save in between: the next keystroke starts from the new cache, even one going back to
        // a list made before the save.
        state().setSearchQuery("alpha b");
        QList<qint64> leaving = ids(state().visiblePrompts());
        // Prompt 3 is the one that will join the list, so it must not also be picked as the one
        // that leaves.
        leaving.removeAll(3);
        ASSERT_FALSE(leaving.isEmpty());
        // The list for "alpha be" has to exist before the save, so that there is a shown list to
        // update in place. Title and text are then both changed, since a match in either would
        // keep the prompt listed.
        state().setSearchQuery("alpha be");
        state().visiblePrompts();
        m_store->prompt(3)->setTitle("alpha beta");
        m_store->prompt(leaving.first())->setTitle("omega");
        m_store->prompt(leaving.first())->setPromptText("omega");
        bool told = false;
        const QMetaObject::Connection telling =
            QObject::connect(m_queries.get(), &app::LibraryIndex::promptsChanged, [&told] { told = true; });
        m_store->save();
        // Once the index names the saved prompts, the shown list follows them in place.
        ASSERT_TRUE(waitUntil([&] { return told; }));
        // The handler writes to a local variable of this round, so it is disconnected before that
        // variable goes out of scope.
        QObject::disconnect(telling);
        // The counter is read after the signal and before the list is asked for: the in-place
        // update is done by the visiblePrompts() call, and exactly one run is expected.
        const int inPlace = state().inPlaceRuns();
        state().visiblePrompts();
        EXPECT_EQ(state().inPlaceRuns(), inPlace + 1);
        // Prompt 3 now matches "alpha be", but its odd id means it is no favorite, so in the
        // second round the favorites filter may keep it out.
        EXPECT_TRUE(ids(state().visiblePrompts()).contains(3) || round == 1);
        state().setSearchQuery("alpha b");
        // The list made for "alpha b" at the start of this step still held this prompt, so showing
        // it here would mean that old list had been used again.
        EXPECT_FALSE(ids(state().visiblePrompts()).contains(leaving.first()));
    }
    const auto search = [](const char* text) {
        app::PipelineInputs inputs;
        inputs.searchQuery = text;
        return inputs;
    };
    // The first argument is the search already listed, the second the new one. Narrowing is
    // allowed only if every match of the new search is in the old list: a text with "abc" contains
    // "ab", but not the other way round.
    EXPECT_TRUE(app::VisiblePromptPipeline::narrows(search("ab"), search("abc")));
    EXPECT_FALSE(app::VisiblePromptPipeline::narrows(search("abc"), search("ab")));
    // Tag terms may be added and kept in other case while the word grows from "x" to "xy". In the
    // next check "#aib" is a different whole tag, so its prompts need not be among those of "#ai"
    // and a full run is needed.
    EXPECT_TRUE(app::VisiblePromptPipeline::narrows(search("#AI x"), search("#ai #b xy")));
    EXPECT_FALSE(app::VisiblePromptPipeline::narrows(search("#ai"), search("#aib")));
}

} // namespace
} // namespace cadrel::test
