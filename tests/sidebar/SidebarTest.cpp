/*
 * Tests the sidebar's logic without building its widgets: the counts beside the smart lists, the
 * tags offered as chips, the account's name and initials, and the selection that a row writes to
 * the window. Counts and tags are read from the fixture's library index after prompts are saved to
 * its store. The remaining tests call free functions on plain values or on a window state of their
 * own.
 */
#include "app/sidebar/SidebarAccount.h"
#include "app/sidebar/SidebarSelection.h"
#include "app/sidebar/SidebarSmartLists.h"
#include "app/sidebar/SidebarTags.h"
#include "tests/sidebar/SidebarFixture.h"

namespace cadrel::test {
namespace {

using app::LibraryScope;
using app::LibrarySection;
using namespace cadrel::app::SidebarSmartLists;

class SmartListCountTest : public SidebarFixture {};

TEST_F(SmartListCountTest, EachScopeCountsItsFlagWithoutLeavingOutArchivedOrDrafts) {
    // Two flags on one prompt: it has to count under favorites and under archived alike, and under
    // all as well.
    const auto archivedFavourite = addPrompt(1);
    archivedFavourite->setFavorite(true);
    archivedFavourite->setArchived(true);
    const auto draftWithVariables = addPrompt(2);
    draftWithVariables->setIsDraft(true);
    draftWithVariables->setHasVariables(true);
    const auto sharedPinned = addPrompt(3);
    sharedPinned->setShareToken(QStringLiteral("tok"));
    sharedPinned->setPinned(true);
    // The only prompt with a last use, which is why recent counts 1.
    sharedPinned->setLastUsedAt(QDateTime::currentDateTime());
    const auto plain = addPrompt(4);
    const auto trashed = addPrompt(5);
    // A favourite in the trash: favorites stays at 1 because this one is left out, and all is 4 of
    // the 5 prompts.
    trashed->setFavorite(true);
    trashed->setDeletedAt(QStringLiteral("2026-12-11T09:30:00Z"));
    // The flags were set after addPrompt had saved, so they need a save of their own.
    store->save();

    const QList<std::pair<LibraryScope, qint64>> expected{
        {LibraryScope::all, 4},    {LibraryScope::recent, 1},   {LibraryScope::favorites, 1},
        {LibraryScope::pinned, 1}, {LibraryScope::shared, 1},   {LibraryScope::withVariables, 1},
        {LibraryScope::drafts, 1}, {LibraryScope::archived, 1}, {LibraryScope::trash, 1},
    };
    for (const auto& [scope, value] : expected)
        EXPECT_EQ(count(scope, index->smartListCounts()), value)
            << app::LibraryScopes::title(scope).toStdString();
}

TEST_F(SmartListCountTest, EmptyLibraryCountsZeroEverywhere) {
    for (LibraryScope scope : smartListRows() + toolRows())
        EXPECT_EQ(count(scope, index->smartListCounts()), 0);
}

TEST(SmartListRowsTest, RowsTitlesAndSymbols) {
    // Pinned has a title and a count but is in neither list of rows.
    EXPECT_EQ(smartListRows(),
              (QList<LibraryScope>{LibraryScope::all, LibraryScope::recent, LibraryScope::favorites,
                                   LibraryScope::drafts, LibraryScope::shared, LibraryScope::withVariables}));
    EXPECT_EQ(toolRows(), (QList<LibraryScope>{LibraryScope::archived, LibraryScope::trash}));
    EXPECT_EQ(app::LibraryScopes::title(LibraryScope::trash), "Recently Deleted");
    EXPECT_EQ(app::LibraryScopes::icon(LibraryScope::trash), "trash");
    EXPECT_EQ(app::LibraryScopes::title(LibraryScope::withVariables), "With Variables");
    EXPECT_EQ(app::LibraryScopes::icon(LibraryScope::drafts), "doc.badge.ellipsis");
    EXPECT_EQ(app::LibraryScopes::icon(LibraryScope::recent), "clock.arrow.circlepath");
}

class SidebarTagsTest : public SidebarFixture {};

TEST_F(SidebarTagsTest, FirstSpellingOfNewestPromptWinsAndOnlyTwentyAreShown) {
    // Prompt 2 is the newer one, so its "AI" stands for both spellings. Its tags come first, and
    // "old" from prompt 1 follows.
    addPrompt(1, {"ai", "old"});
    addPrompt(2, {"AI", "writing"});
    EXPECT_EQ(index->recentTags(app::SidebarTags::maximumChips), (QStringList{"AI", "writing", "old"}));

    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QStringLiteral("t%1").arg(i));
    // Now the newest prompt has 25 tags of its own. The first twenty, t0 to t19, fill the limit,
    // and the older prompts' tags drop out.
    addPrompt(3, many);
    const QStringList shown = index->recentTags(app::SidebarTags::maximumChips);
    ASSERT_EQ(shown.size(), 20);
    EXPECT_EQ(shown.first(), "t0");
    EXPECT_EQ(shown.last(), "t19");
}

TEST(SidebarTagChipTest, ActiveWhenTheTrimmedSearchIsTheTagInAnyCase) {
    struct Case {
        QString query;
        bool active;
    };
    // Spaces and tabs around the search are ignored, but a line break is not, so "#ai\n" does not
    // match. The # is required, and further words end the match.
    const QList<Case> cases{
        {"#AI", true}, {"  #ai \t", true}, {"#ai\n", false}, {"ai", false}, {"#ai more", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::SidebarTags::isActive("AI", c.query), c.active) << c.query.toStdString();
    EXPECT_EQ(app::SidebarTags::tooltip("AI", true), "Click to clear filter");
    EXPECT_EQ(app::SidebarTags::tooltip("AI", false), "Filter by #AI");
    EXPECT_EQ(app::SidebarTags::label("AI"), "#AI");
}

TEST(SidebarAccountTest, DisplayNameAndInitials) {
    struct Case {
        QString username;
        std::optional<QString> name;
        QString display;
        QString initials;
    };
    // Initials take the first letter of up to two words, so "Jean Paul Sartre" gives JP, and a
    // double space adds no empty word. A name of blanks is displayed as it is, yet its initials
    // come from the username. With neither, "?" is left.
    const QList<Case> cases{
        {"ada", QStringLiteral("ada  lovelace"), "ada  lovelace", "AL"},
        {"zed", QStringLiteral("   "), "   ", "Z"},
        {"grace", std::nullopt, "grace", "G"},
        {"", std::nullopt, "", "?"},
        {"x", QStringLiteral("Jean Paul Sartre"), "Jean Paul Sartre", "JP"},
        {"x", QStringLiteral("émile"), "émile", "É"},
    };
    for (const Case& c : cases) {
        core::User user;
        user.username = c.username;
        user.name = c.name;
        EXPECT_EQ(app::SidebarAccount::displayName(user), c.display);
        EXPECT_EQ(app::SidebarAccount::initials(user), c.initials) << c.username.toStdString();
    }
}

TEST(SidebarSelectionTest, RowsWriteTheWindowSelection) {
    using namespace cadrel::app::SidebarSelection;
    app::LibraryWindowState window(nullptr);
    selectCollection(window, 7);
    EXPECT_FALSE(isScopeSelected(window, LibraryScope::all)); // a collection hides the scope's row

    window.setSelectedScope(LibraryScope::favorites);
    // Leaving for the stitches drops the collection but keeps the chosen scope; the scope's row is
    // merely not drawn as selected while another section shows.
    selectStitches(window);
    EXPECT_EQ(window.section(), LibrarySection::stitches);
    EXPECT_EQ(window.selectedCollectionID(), std::nullopt);
    EXPECT_EQ(window.selectedScope(), LibraryScope::favorites);
    EXPECT_FALSE(isScopeSelected(window, LibraryScope::favorites));

    selectScope(window, LibraryScope::drafts);
    EXPECT_EQ(window.section(), LibrarySection::prompts);
    EXPECT_TRUE(isScopeSelected(window, LibraryScope::drafts));

    // Starts from a section without prompts, to show that choosing a collection also brings the
    // window back to the prompts.
    window.setSection(LibrarySection::playground);
    selectCollection(window, 3);
    EXPECT_EQ(window.section(), LibrarySection::prompts);
    EXPECT_EQ(window.selectedCollectionID(), 3);
    // drafts is still the scope set earlier, but the selected collection takes the highlight away
    // from its row.
    EXPECT_FALSE(isScopeSelected(window, LibraryScope::drafts));
}

} // namespace
} // namespace cadrel::test
