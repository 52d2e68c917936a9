/*
 * Checks what a library window remembers and how its list of visible prompts follows from that and
 * from the cache. The list is kept between reads: a change of search, scope, filters or cache
 * marks it stale, the next reader brings it up to date, and views hear of saves through a signal
 * that gathers several into one. Counters on the state tell whether the list was rebuilt or
 * updated in place. The last test makes many random changes and compares each kept list with one
 * made from nothing.
 */
#include "LibraryFixture.h"

#include "app/common/LibraryIndex.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library-model/VisiblePromptPipeline.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace cadrel::test {
namespace {

using app::LibraryScope;
using app::LibrarySection;

class LibraryWindowStateTest : public LibraryFixture {};

TEST_F(LibraryWindowStateTest, FreshWindowStartsAtAllPromptsWithNothingSelected) {
    app::LibraryWindowState& s = state();
    EXPECT_EQ(s.section(), LibrarySection::prompts);
    EXPECT_EQ(s.selectedScope(), LibraryScope::all);
    EXPECT_FALSE(s.selectedPromptID());
    EXPECT_FALSE(s.selectedCollectionID());
    EXPECT_EQ(s.listSort(), app::PromptSort::newest);
    EXPECT_FALSE(s.listFilters().isActive());
    EXPECT_FALSE(s.bulkMode());
}

// Many readers, one computation: the list is rebuilt once per change of its inputs or the cache.
TEST_F(LibraryWindowStateTest, PipelineRunsOncePerChangeNotPerReader) {
    addPrompt(1);
    app::LibraryWindowState& s = state();
    for (int i = 0; i < 5; ++i)
        s.visiblePrompts();
    // The first read does the work and the other four take the kept list.
    EXPECT_EQ(s.pipelineRuns(), 1);

    s.setSearchQuery("p");
    s.visiblePrompts();
    // The bulk selection and the selected prompt are both looked up in the visible list, so these
    // readers share its one run.
    s.bulkSelectedPrompts();
    s.selectedVisiblePrompt();
    EXPECT_EQ(s.pipelineRuns(), 2);

    s.setSelectedPromptID(1); // not an input of the list
    s.visiblePrompts();
    EXPECT_EQ(s.pipelineRuns(), 2);

    // Readers see a save at once; views are told once control is back in the event loop, one
    // rebuild for the saves of one action.
    QSignalSpy spy(&s, &app::LibraryWindowState::visiblePromptsChanged);
    addPrompt(2);
    addPrompt(3);
    EXPECT_EQ(ids(s.visiblePrompts()), (QList<qint64>{3, 2, 1}));
    // Two saves, one run: nobody read the list between them, so it was brought up to date once for
    // both.
    EXPECT_EQ(s.pipelineRuns(), 3);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(ids(s.visiblePrompts()), (QList<qint64>{3, 2, 1}));
    // The signal makes the list stale again although it had already been read after the saves,
    // which is why the same result costs a fourth run.
    EXPECT_EQ(s.pipelineRuns(), 4);
}

// A burst of saves (a pull saves once per record) rebuilds the views a few times a second, not
// once per save.
TEST_F(LibraryWindowStateTest, BurstsOfSavesAreToldAtMostEveryInterval) {
    app::LibraryWindowState& s = state();
    QSignalSpy spy(&s, &app::LibraryWindowState::visiblePromptsChanged);
    qsizetype shown = 0; // what the views last rebuilt from
    QObject::connect(&s, &app::LibraryWindowState::visiblePromptsChanged, &s,
                     [&] { shown = s.visiblePrompts().size(); });
    QElapsedTimer clock;
    clock.start();
    qint64 id = 1;
    // Saves about every 5 ms for three notify intervals, far more often than the views should be
    // told.
    while (clock.elapsed() < 3 * app::LibraryIndex::notifyIntervalMs) {
        addPrompt(id++);
        QTest::qWait(5);
    }
    // The ids run from 1 without gaps, so id - 1 is also the number of prompts saved. Waiting for
    // it proves that the last save of the burst is told too and not swallowed by the interval.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == id - 1; }, 5000));
    // Three intervals allow a few signals plus one at either end, and the limit leaves some room
    // for that. The lower bound shows that views are told during the burst and not just once after
    // it.
    EXPECT_LE(spy.count(), 6);
    EXPECT_GE(spy.count(), 2);
    // Guards the test itself: with fewer than ten saves, a low number of signals would prove
    // nothing.
    EXPECT_GT(id, 10);
}

TEST_F(LibraryWindowStateTest, SelectionChangeLeavesTheEditForm) {
    app::LibraryWindowState& s = state();
    s.setSelectedPromptID(1);
    s.setEditingPromptID(1);
    // The edit form belongs to the prompt it was opened for, so moving to prompt 2 must not leave
    // the form of prompt 1 open.
    s.setSelectedPromptID(2);
    EXPECT_FALSE(s.editingPromptID());
}

TEST_F(LibraryWindowStateTest, SelectingACollectionShowsPromptsWithAllScopeAndAsksForMembers) {
    app::LibraryWindowState& s = state();
    QSignalSpy spy(&s, &app::LibraryWindowState::collectionSelected);
    // Section and scope are first moved away from their starting values, otherwise the checks
    // below would pass even if the selection changed nothing.
    s.setSection(LibrarySection::playground);
    s.setSelectedScope(LibraryScope::favorites);
    s.setSelectedCollectionID(9);
    EXPECT_EQ(s.section(), LibrarySection::prompts);
    EXPECT_EQ(s.selectedScope(), LibraryScope::all);
    // The signal carries the collection's id and is the request for its members; the state does
    // not fetch anything itself.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 9);

    s.setSection(LibrarySection::stitches);
    s.setSelectedCollectionID(std::nullopt);
    EXPECT_EQ(s.section(), LibrarySection::stitches) << "clearing changes nothing else";
    // Clearing the selection sends no signal, since there are no members to ask for.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(LibraryWindowStateTest, PlaygroundClearsTheCollection) {
    app::LibraryWindowState& s = state();
    s.setSelectedCollectionID(3);
    s.openPlayground();
    EXPECT_EQ(s.section(), LibrarySection::playground);
    EXPECT_FALSE(s.selectedCollectionID());
}

TEST_F(LibraryWindowStateTest, TagTapTogglesTheSearchIgnoringCaseAndSpaces) {
    app::LibraryWindowState& s = state();
    s.setSelectedCollectionID(3);
    s.setSection(LibrarySection::stitches);
    // A tag is searched for through the search field, as "#" and its name. The tap also leaves the
    // collection and returns to the prompts, so the matches come from the whole library and can be
    // seen.
    s.tagTapped("AI");
    EXPECT_EQ(s.searchQuery(), "#AI");
    EXPECT_EQ(s.section(), LibrarySection::prompts);
    EXPECT_FALSE(s.selectedCollectionID());
    s.tagTapped("AI");
    EXPECT_EQ(s.searchQuery(), "");
    // A chip shown active for " #ai " clears it on click.
    s.setSearchQuery(" #ai ");
    // The typed search is trimmed and compared without case, so it counts as the same tag and is
    // cleared. An exact comparison would put "#AI" in its place and the chip would stay active.
    s.tagTapped("AI");
    EXPECT_EQ(s.searchQuery(), "");
}

TEST_F(LibraryWindowStateTest, LeavingBulkModeEmptiesTheSelection) {
    app::LibraryWindowState& s = state();
    s.toggleBulkMode();
    s.setBulkSelection({1, 2, 3});
    s.toggleBulkMode();
    EXPECT_FALSE(s.bulkMode());
    // Bulk mode is entered again to show that the old ids do not come back with it.
    s.toggleBulkMode();
    EXPECT_TRUE(s.bulkMode());
    EXPECT_TRUE(s.bulkSelection().isEmpty());
}

TEST_F(LibraryWindowStateTest, BulkSelectedPromptsAreTheVisibleOnesInListOrder) {
    addPrompt(1, [](Attributes& a) { a.title = "alpha"; });
    addPrompt(2, [](Attributes& a) { a.title = "beta"; });
    addPrompt(3, [](Attributes& a) { a.title = "alpine"; });
    app::LibraryWindowState& s = state();
    s.toggleBulkMode();
    s.setBulkSelection({1, 2, 3});
    // The order is that of the list, newest first, and not that of the ids given to the selection.
    EXPECT_EQ(ids(s.bulkSelectedPrompts()), (QList<qint64>{3, 2, 1}));
    // "alp" is found in "alpha" and "alpine" but not in "beta", so prompt 2 drops out of the
    // result while its id stays selected.
    s.setSearchQuery("alp");
    EXPECT_EQ(ids(s.bulkSelectedPrompts()), (QList<qint64>{3, 1}));
    EXPECT_EQ(s.bulkSelection().size(), 3) << "hidden ids stay selected";
}

TEST_F(LibraryWindowStateTest, CopiedMarkerIsClearedOnlyByItsOwnReset) {
    app::LibraryWindowState& s = state();
    s.markCopied(1);
    s.markCopied(2);
    // This stands for the delayed reset of the first copy, arriving after a second prompt was
    // copied. It names prompt 1 and finds 2, so it does nothing; without that test it would cut
    // the newer marker short.
    s.resetCopiedMarker(1);
    EXPECT_EQ(s.copiedPromptID(), 2);
    s.resetCopiedMarker(2);
    EXPECT_FALSE(s.copiedPromptID());
}

TEST_F(LibraryWindowStateTest, SavingANewPromptSelectsItAndKeepsACollection) {
    app::LibraryWindowState& s = state();
    s.setSelectedScope(LibraryScope::drafts);
    s.setCreatingNewPrompt(true);
    s.newPromptSaved(5);
    EXPECT_FALSE(s.creatingNewPrompt());
    // With no collection selected the window goes back to the all scope, as the saved prompt need
    // not belong to the drafts.
    EXPECT_EQ(s.selectedScope(), LibraryScope::all);
    EXPECT_EQ(s.selectedPromptID(), 5);

    s.setSelectedCollectionID(8);
    // The scope has to be set after the collection, because selecting a collection puts the scope
    // back to all.
    s.setSelectedScope(LibraryScope::drafts);
    s.setCreatingNewPrompt(true);
    s.newPromptSaved(6);
    EXPECT_EQ(s.selectedScope(), LibraryScope::drafts);
    EXPECT_EQ(s.selectedCollectionID(), 8);
    EXPECT_EQ(s.selectedPromptID(), 6);
}

// A saved prompt stays in view: a search or filter that would hide it gives way, one that
// shows it stays as typed.
TEST_F(LibraryWindowStateTest, ANewPromptTheSearchWouldHideClearsTheSearch) {
    addPrompt(1, [](Attributes& a) { a.title = "Meeting notes"; });
    app::LibraryWindowState& s = state();
    app::PromptListFilters favourites;
    favourites.favoritesOnly = true;
    // Each row gives a search, filters and the new prompt's title. "meeting" does not match
    // "Release checklist" and the new prompt is no favorite, so the first two rows are cleared;
    // "release" matches whatever the case and is kept.
    const struct {
        const char* search;
        app::PromptListFilters filters;
        const char* title;
        bool kept;
    } cases[] = {
        {"meeting", {}, "Release checklist", false},
        {"", favourites, "Release checklist", false},
        {"release", {}, "Release checklist", true},
    };
    qint64 id = 10;
    for (const auto& c : cases) {
        // Search and filters are both set on each pass, since the same window serves all the rows
        // and would otherwise carry over what the last one left.
        s.setSearchQuery(c.search);
        s.setListFilters(c.filters);
        s.setCreatingNewPrompt(true);
        // The prompt is saved to the store before the window is told of it, because the window has
        // to look it up in its list to learn whether it would be hidden.
        addPrompt(++id, [&](Attributes& a) { a.title = c.title; });
        s.newPromptSaved(id);
        ASSERT_TRUE(s.selectedVisiblePrompt()) << c.search;
        EXPECT_EQ(s.selectedVisiblePrompt()->id(), id);
        EXPECT_EQ(s.searchQuery(), c.kept ? QString(c.search) : QString()) << c.search;
        EXPECT_EQ(s.listFilters(), c.kept ? c.filters : app::PromptListFilters()) << c.search;
    }
}

// A prompt made by another way (Create with AI, a template's sheet, a duplicate) while the column
// holds a new prompt's form is shown as a saved one is, and the form in progress stays.
TEST_F(LibraryWindowStateTest, APromptMadeElsewhereIsShownAndLeavesAFormInProgress) {
    addPrompt(1, [](Attributes& a) { a.title = "Meeting notes"; });
    addPrompt(2, [](Attributes& a) { a.title = "Release checklist"; });
    app::LibraryWindowState& s = state();
    s.setSelectedScope(LibraryScope::favorites);
    s.setSearchQuery("meeting");
    s.setCreatingNewPrompt(true);
    // Both the favorites scope and the search would hide prompt 2, and both give way. Unlike
    // newPromptSaved(), this call does not end the creation of a new prompt, so a half-filled form
    // is not lost.
    s.promptMade(2);
    EXPECT_TRUE(s.creatingNewPrompt());
    EXPECT_EQ(s.selectedScope(), LibraryScope::all);
    EXPECT_EQ(s.searchQuery(), QString());
    ASSERT_TRUE(s.selectedVisiblePrompt());
    EXPECT_EQ(s.selectedVisiblePrompt()->id(), 2);
}

TEST_F(LibraryWindowStateTest, ClearFiltersEmptiesTheSearchToo) {
    app::LibraryWindowState& s = state();
    app::PromptListFilters f;
    f.favoritesOnly = true;
    s.setListFilters(f);
    s.setListSort(app::PromptSort::oldest);
    s.setSearchQuery("x");
    s.clearFiltersAndSearch();
    EXPECT_FALSE(s.listFilters().isActive());
    EXPECT_EQ(s.searchQuery(), "");
    // The sort hides nothing, so it is not reset along with the filters.
    EXPECT_EQ(s.listSort(), app::PromptSort::oldest);
}

// Saves move only the saved prompts in a window's kept list; after any mix of saves that list is the
// one a full run gives, whatever the scope, collection, sort, filters and search.
TEST_F(LibraryWindowStateTest, SavesKeepEveryKindOfListAsAFullRunWouldMakeIt) {
    // The fixed seed gives the same series of changes on each run, so a failing round can be
    // repeated.
    QRandomGenerator random(7);
    // Titles that differ only in case, and one that starts outside ASCII, put the alphabetical
    // order and the search to the test.
    const QStringList titlePool{"Alpha", "alpha", "Beta", "beta draft", "Ωmega"};
    const QList<QStringList> tagPool{{}, {"work"}, {"Work", "mail"}, {"mail"}};
    // Few distinct times and counts, so many rows tie on the sort key.
    const auto minutes = [&] { return int(random.bounded(6)); };
    // Changes a prompt at random; it serves new prompts and existing ones alike. The deletion time
    // is only ever set here and never cleared, so an edit can move a prompt into the trash but not
    // out of it.
    const auto edit = [&](Attributes& a) {
        a.title = titlePool.at(random.bounded(titlePool.size()));
        a.pinned = random.bounded(5) == 0;
        a.favorite = random.bounded(3) == 0;
        a.archived = random.bounded(6) == 0;
        a.isDraft = random.bounded(7) == 0;
        a.copyCount = random.bounded(3);
        a.localModifiedAt = minutesAfterBase(minutes());
        if (random.bounded(2))
            a.lastUsedAt = minutesAfterBase(minutes());
        if (random.bounded(8) == 0)
            a.deletedAt = QStringLiteral("2026-03-01T09:00:00Z");
    };
    qint64 nextId = 1;
    for (; nextId <= 120; ++nextId) {
        addPrompt(nextId, [&](Attributes& a) {
            edit(a);
            // The remainder runs through the four tag lists in turn, so each one is held by 30 of
            // the 120 prompts.
            a.tagsJSON = QJsonDocument(QJsonArray::fromStringList(tagPool.at(nextId % 4))).toJson();
        });
    }
    state();
    struct Case {
        LibraryScope scope;
        app::PromptSort sort;
        QString search;
        bool favoritesOnly = false;
        bool collection = false;
    };
    // The cases mix scopes, sorts and searches, and one each adds the favorites filter or a
    // collection. A saved prompt may enter one list, leave another and just move in a third.
    const QList<Case> cases{
        {LibraryScope::all, app::PromptSort::newest, ""},
        {LibraryScope::all, app::PromptSort::alphabetical, "alpha"},
        {LibraryScope::all, app::PromptSort::oldest, "#work", true},
        {LibraryScope::favorites, app::PromptSort::mostCopied, ""},
        {LibraryScope::recent, app::PromptSort::newest, ""},
        {LibraryScope::pinned, app::PromptSort::alphabetical, ""},
        {LibraryScope::drafts, app::PromptSort::newest, "beta"},
        {LibraryScope::archived, app::PromptSort::mostCopied, ""},
        {LibraryScope::trash, app::PromptSort::oldest, ""},
        {LibraryScope::all, app::PromptSort::newest, "", false, true},
    };
    // Every third id, 1, 4, 7 and so on up to 118, makes 40 members.
    QList<qint64> members;
    for (qint64 id = 1; id <= 120; id += 3)
        members.append(id);
    std::vector<std::unique_ptr<app::LibraryWindowState>> windows;
    for (const Case& c : cases) {
        // The windows share one set of queries, so each save reaches them all, but each window
        // keeps a list of its own.
        auto w = std::make_unique<app::LibraryWindowState>(m_queries.get());
        w->setSelectedScope(c.scope);
        w->setListSort(c.sort);
        w->setSearchQuery(c.search);
        app::PromptListFilters filters;
        filters.favoritesOnly = c.favoritesOnly;
        w->setListFilters(filters);
        if (c.collection) {
            w->setSelectedCollectionID(7);
            w->setCollectionMembers(7, members);
        }
        // The first read makes the list that later saves are worked into. Without it the first
        // round would need a full run, and the count of in-place runs would not go up.
        w->visiblePrompts();
        windows.push_back(std::move(w));
    }
    // Builds the expected answer with a new pipeline that has no earlier list to start from. Its
    // inputs are read from the window, so both sides work from the same settings.
    const auto fullRun = [&](const app::LibraryWindowState& w) {
        app::PipelineInputs inputs;
        inputs.scope = w.selectedScope();
        inputs.sort = w.listSort();
        inputs.searchQuery = w.searchQuery();
        inputs.filters = w.listFilters();
        inputs.collectionID = w.selectedCollectionID();
        inputs.promptIDsForCollection = w.promptIDsForCollection();
        app::VisiblePromptPipeline pipeline(m_queries->index());
        return ids(pipeline.visiblePrompts(inputs, m_queries->allRows(), m_queries->trashedRows()));
    };

    for (int round = 0; round < 20; ++round) {
        const int saves = 1 + int(random.bounded(4));
        for (int i = 0; i < saves; ++i) {
            // bounded() leaves out its upper limit, so this gives an id from 1 to nextId - 1. Some
            // of those have been removed or renumbered by then, and the lookup finds no prompt.
            const qint64 id = 1 + random.bounded(nextId - 1);
            const core::CachedPromptPtr p = m_store->prompt(id);
            // Out of ten values, 0 adds a prompt, 1 removes one, 2 renumbers one and the other
            // seven edit one.
            const quint32 kind = random.bounded(10);
            // Adding is tested before the null check because it needs no existing prompt.
            if (kind == 0) {
                addPrompt(nextId++, edit);
            } else if (!p) {
                // There is no prompt to change under this id, so the turn is skipped together with
                // its save.
                continue;
            } else if (kind == 1) {
                m_store->remove(p);
            } else if (kind == 2) {
                // A prompt the service numbered anew keeps its object.
                p->setId(nextId++);
            } else {
                // The edit is made on a copy of the attributes and then carried over with the
                // setters, so the stored object itself stays the same and learns of each new
                // value.
                Attributes a = p->attributes();
                edit(a);
                p->setTitle(a.title);
                p->setPinned(a.pinned);
                p->setFavorite(a.favorite);
                p->setArchived(a.archived);
                p->setIsDraft(a.isDraft);
                p->setCopyCount(a.copyCount);
                p->setLocalModifiedAt(a.localModifiedAt);
                p->setLastUsedAt(a.lastUsedAt);
                p->setDeletedAt(a.deletedAt);
                p->setTags(tagPool.at(random.bounded(tagPool.size())));
            }
            m_store->save();
        }
        // One window's signal stands for all of them, since they listen to the same queries.
        // Waiting for it makes sure that the round's saves have been told before the lists are
        // read.
        QSignalSpy told(windows.front().get(), &app::LibraryWindowState::visiblePromptsChanged);
        ASSERT_TRUE(told.wait(5000));
        for (qsizetype c = 0; c < qsizetype(cases.size()); ++c) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", case " << c);
            // The count is taken before the read, because the read is what brings the list up to
            // date.
            const int inPlace = windows[size_t(c)]->inPlaceRuns();
            EXPECT_EQ(ids(windows[size_t(c)]->visiblePrompts()), fullRun(*windows[size_t(c)]));
            // A full rebuild would give the same ids and pass the check above. Only this count
            // shows that the list was updated in place, once per round however many saves it had.
            EXPECT_EQ(windows[size_t(c)]->inPlaceRuns(), inPlace + 1);
        }
    }
}

} // namespace
} // namespace cadrel::test
