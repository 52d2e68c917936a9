#include "LibraryFixture.h"

#include "app/common/LibraryIndex.h"
#include "app/library-model/LibraryWindowState.h"

#include <QElapsedTimer>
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
    EXPECT_EQ(s.pipelineRuns(), 1);

    s.setSearchQuery("p");
    s.visiblePrompts();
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
    EXPECT_EQ(s.pipelineRuns(), 3);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(ids(s.visiblePrompts()), (QList<qint64>{3, 2, 1}));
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
    while (clock.elapsed() < 3 * app::LibraryIndex::notifyIntervalMs) {
        addPrompt(id++);
        QTest::qWait(5);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown == id - 1; }, 5000));
    EXPECT_LE(spy.count(), 6);
    EXPECT_GE(spy.count(), 2);
    EXPECT_GT(id, 10);
}

TEST_F(LibraryWindowStateTest, SelectionChangeLeavesTheEditForm) {
    app::LibraryWindowState& s = state();
    s.setSelectedPromptID(1);
    s.setEditingPromptID(1);
    s.setSelectedPromptID(2);
    EXPECT_FALSE(s.editingPromptID());
}

TEST_F(LibraryWindowStateTest, SelectingACollectionShowsPromptsWithAllScopeAndAsksForMembers) {
    app::LibraryWindowState& s = state();
    QSignalSpy spy(&s, &app::LibraryWindowState::collectionSelected);
    s.setSection(LibrarySection::playground);
    s.setSelectedScope(LibraryScope::favorites);
    s.setSelectedCollectionID(9);
    EXPECT_EQ(s.section(), LibrarySection::prompts);
    EXPECT_EQ(s.selectedScope(), LibraryScope::all);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 9);

    s.setSection(LibrarySection::stitches);
    s.setSelectedCollectionID(std::nullopt);
    EXPECT_EQ(s.section(), LibrarySection::stitches) << "clearing changes nothing else";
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
    s.tagTapped("AI");
    EXPECT_EQ(s.searchQuery(), "#AI");
    EXPECT_EQ(s.section(), LibrarySection::prompts);
    EXPECT_FALSE(s.selectedCollectionID());
    s.tagTapped("AI");
    EXPECT_EQ(s.searchQuery(), "");
    // A chip shown active for " #ai " clears it on click.
    s.setSearchQuery(" #ai ");
    s.tagTapped("AI");
    EXPECT_EQ(s.searchQuery(), "");
}

TEST_F(LibraryWindowStateTest, LeavingBulkModeEmptiesTheSelection) {
    app::LibraryWindowState& s = state();
    s.toggleBulkMode();
    s.setBulkSelection({1, 2, 3});
    s.toggleBulkMode();
    EXPECT_FALSE(s.bulkMode());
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
    EXPECT_EQ(ids(s.bulkSelectedPrompts()), (QList<qint64>{3, 2, 1}));
    s.setSearchQuery("alp");
    EXPECT_EQ(ids(s.bulkSelectedPrompts()), (QList<qint64>{3, 1}));
    EXPECT_EQ(s.bulkSelection().size(), 3) << "hidden ids stay selected";
}

TEST_F(LibraryWindowStateTest, CopiedMarkerIsClearedOnlyByItsOwnReset) {
    app::LibraryWindowState& s = state();
    s.markCopied(1);
    s.markCopied(2);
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
    EXPECT_EQ(s.selectedScope(), LibraryScope::all);
    EXPECT_EQ(s.selectedPromptID(), 5);

    s.setSelectedCollectionID(8);
    s.setSelectedScope(LibraryScope::drafts);
    s.setCreatingNewPrompt(true);
    s.newPromptSaved(6);
    EXPECT_EQ(s.selectedScope(), LibraryScope::drafts);
    EXPECT_EQ(s.selectedCollectionID(), 8);
    EXPECT_EQ(s.selectedPromptID(), 6);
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
    EXPECT_EQ(s.listSort(), app::PromptSort::oldest);
}

} // namespace
} // namespace cadrel::test
