/*
 * Checks the parts of the library window that turn plain values into texts, choices and filtered
 * lists, without opening a window or a store. Filters are plain values: the tests fill in or
 * toggle a PromptListFilters and hand it to the text helpers or to LibraryEmptyState::choose(),
 * which picks a kind that panel() and the title methods then put into words. Cached prompts and
 * collections are built in memory from their attributes. The expected strings are the exact words
 * a user reads, so a change of wording has to be made here too.
 */
#include "app/library/LibraryTexts.h"
#include "app/common/PromptSearchIndex.h"
#include "app/library-model/FilterPopoverModel.h"
#include "app/library-model/PromptSort.h"
#include "app/library/DroppedFiles.h"
#include "app/library/LibraryEmptyState.h"
#include "core/store/CachedCollection.h"

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::LibraryEmptyState;
using app::LibraryScope;
using app::PromptListFilters;
using Kind = app::LibraryEmptyState::Kind;
namespace Texts = app::LibraryTexts;

TEST(PromptListFiltersTest, ActiveCountCountsEveryFieldAlike) {
    PromptListFilters f;
    EXPECT_FALSE(f.isActive());
    EXPECT_EQ(f.activeCount(), 0);
    // An optional that holds an empty string is still set, so this counts as a model filter and
    // the count goes from 0 to 1. Testing the text for emptiness instead would lose it.
    f.model = QString();
    EXPECT_TRUE(f.isActive());
    EXPECT_EQ(f.activeCount(), 1);
    f.favoritesOnly = f.sharedOnly = f.hasVariables = f.draftsOnly = true;
    f.outputType = core::OutputType::code;
    // One for the model, four for the flags and one for the output type: 1 + 4 + 1 = 6.
    EXPECT_EQ(f.activeCount(), 6);
    // Comparing with a freshly made value covers the fields together, so a field that reset()
    // misses shows up here as long as operator== looks at it.
    f.reset();
    EXPECT_EQ(f, PromptListFilters());
}

TEST(PromptSortTest, RawValuesAreExact) {
    EXPECT_EQ(app::PromptSorts::fromRawValue("newest"), app::PromptSort::newest);
    EXPECT_EQ(app::PromptSorts::fromRawValue("mostCopied"), app::PromptSort::mostCopied);
    // Raw values are matched with their case. "Newest" is no sort, and the answer is an empty
    // optional rather than a default.
    EXPECT_FALSE(app::PromptSorts::fromRawValue("Newest"));
    // The labels are gathered in the order of allCases(), so this pins both the wording and the
    // order of the sorts.
    QStringList labels;
    for (auto s : app::PromptSorts::allCases())
        labels << app::PromptSorts::label(s);
    EXPECT_EQ(labels,
              (QStringList{"Newest first", "Oldest first", "Most copied", "Recently used", "Alphabetical"}));
}

TEST(LibraryTextsTest, CountsUseTheSingularOnlyForOne) {
    EXPECT_EQ(Texts::promptCount(0), "0 prompts");
    EXPECT_EQ(Texts::promptCount(1), "1 prompt");
    EXPECT_EQ(Texts::itemCount(2), "2 items");
    EXPECT_EQ(Texts::useCount(1), "1 use");
    EXPECT_EQ(Texts::importToast(1), "Imported 1 prompt");
    EXPECT_EQ(Texts::importToast(3), "Imported 3 prompts");
    EXPECT_EQ(Texts::bulkSelected(0), "0 selected");
    EXPECT_EQ(Texts::bulkTagHeading(1), "Add tag to 1 prompt");
    EXPECT_EQ(Texts::bulkTagHeading(3), "Add tag to 3 prompts");
    // An empty list of prompts has a fixed answer as well, so the title is defined even when
    // nothing is selected.
    EXPECT_EQ(Texts::bulkArchiveTitle({}), "Unarchive");
    EXPECT_EQ(Texts::rowTitle(""), "Untitled");
    // Only a title with no characters is replaced. Two spaces come back as they are, because the
    // title is not trimmed before the test.
    EXPECT_EQ(Texts::rowTitle("  "), "  ");
}

// The arguments are whether a pull runs, the last error, whether the service is being waited for,
// and whether an earlier change is unconfirmed; the last two may be left out. A running pull hides
// an error, and either of the last two hides both.
TEST(LibraryTextsTest, SyncStatusPrefersARunningPull) {
    EXPECT_EQ(Texts::syncStatus(true, QString("boom")).text, "Syncing…");
    EXPECT_EQ(Texts::syncStatus(false, QString("boom")).text, "Sync error");
    EXPECT_EQ(Texts::syncStatus(false, std::nullopt).dot, Texts::SyncDot::green);
    EXPECT_EQ(Texts::syncButtonHelp(QString("boom")), "boom");
    EXPECT_EQ(Texts::syncButtonHelp(std::nullopt), "Pull latest changes from the server");
    // Waiting for the service says so whatever else is recorded.
    EXPECT_EQ(Texts::syncStatus(true, QString("boom"), true).text, "Offline");
    EXPECT_EQ(Texts::syncStatus(false, std::nullopt, true).dot, Texts::SyncDot::grey);
    EXPECT_TRUE(Texts::syncButtonHelp(QString("boom"), true).startsWith("Offline"));
    // A change that may still be under way at the service is waited for, not an error.
    EXPECT_EQ(Texts::syncStatus(true, QString("Can't reach"), false, true).text,
              "Waiting for the service to confirm an earlier change…");
    // The recorded error would otherwise give "Sync error"; the unconfirmed change takes its place
    // even with no pull running.
    EXPECT_EQ(Texts::syncStatus(false, QString("Can't reach"), false, true).dot, Texts::SyncDot::yellow);
    // The help text must not repeat the recorded error either, so a word from that error is looked
    // for.
    EXPECT_FALSE(Texts::syncButtonHelp(QString("Can't reach"), false, true).contains("reach"));
}

TEST(LibraryTextsTest, FilterHelpAndPopoverSummary) {
    PromptListFilters f;
    EXPECT_EQ(Texts::filterButtonHelp(f), "Filter & sort prompts");
    f.model = "m";
    EXPECT_EQ(Texts::filterButtonHelp(f), "1 filter active");
    f.favoritesOnly = true;
    EXPECT_EQ(Texts::filterButtonHelp(f), "2 filters active");
    // The first number is the count of active filters, the second the count of results. With no
    // filter the first part goes, together with its separator, and each number picks its own
    // singular or plural.
    EXPECT_EQ(Texts::popoverSummary(0, 1), "1 result");
    EXPECT_EQ(Texts::popoverSummary(0, 0), "0 results");
    // The number is written without a thousands separator, whatever its size.
    EXPECT_EQ(Texts::popoverSummary(1, 1000), "1 active filter · 1000 results");
    EXPECT_EQ(Texts::popoverSummary(2, 14), "2 active filters · 14 results");
}

TEST(LibraryTextsTest, ToolbarTitleFallsBackToTheScope) {
    core::CachedCollection::Attributes a;
    a.id = 5;
    a.name = "Work";
    const QList<core::CachedCollectionPtr> collections{std::make_shared<core::CachedCollection>(a)};
    EXPECT_EQ(Texts::toolbarTitle(LibraryScope::all, 5, collections), "Work");
    // No collection in the list has id 6, so the title falls back to the name of the scope.
    EXPECT_EQ(Texts::toolbarTitle(LibraryScope::all, 6, collections), "All Prompts");
    // The icon is chosen without the list of collections, so a set id is enough for the folder,
    // even an id whose title has just fallen back to the scope.
    EXPECT_EQ(Texts::toolbarIcon(LibraryScope::all, 6), "folder.fill");
    EXPECT_EQ(Texts::toolbarTitle(LibraryScope::trash, std::nullopt, collections), "Recently Deleted");
    EXPECT_EQ(Texts::toolbarIcon(LibraryScope::trash, std::nullopt), "trash");
}

TEST(LibraryEmptyStateTest, ChoiceFollowsSearchFiltersPullErrorAndCache) {
    PromptListFilters active;
    active.draftsOnly = true;
    const std::optional<QString> error = QString("offline");
    // The rows pin the order of the decisions. A search or filter wins over everything else; then
    // a filled cache means the scope is empty, whatever the pull or error says; with an empty
    // cache a running pull comes before an error, and an error before the first-run panel.
    const struct {
        const char* name;
        QString query;
        PromptListFilters filters;
        bool pulling;
        std::optional<QString> error;
        bool hasPrompts;
        Kind kind;
    } cases[] = {
        {"pull into empty cache", "", {}, true, std::nullopt, false, Kind::loading},
        {"pull with error, empty", "", {}, true, error, false, Kind::loading},
        {"error, empty", "", {}, false, error, false, Kind::syncError},
        {"pull, cache filled", "", {}, true, std::nullopt, true, Kind::scopeEmpty},
        {"error, cache filled", "", {}, false, error, true, Kind::scopeEmpty},
        {"empty library", "", {}, false, std::nullopt, false, Kind::firstRunSignedIn},
        {"search", "zzz", {}, true, error, false, Kind::noFilterResults},
        {"filter", "", active, false, std::nullopt, true, Kind::noFilterResults},
    };
    for (const auto& c : cases) {
        // The scope is the same for each row, so the differences in kind come from the other
        // arguments. The "empty library" row shows that a narrow scope does not keep the first-run
        // panel away.
        const LibraryEmptyState s = LibraryEmptyState::choose(c.query, c.filters, c.pulling, c.error,
                                                              c.hasPrompts, LibraryScope::pinned);
        EXPECT_EQ(s.kind, c.kind) << c.name;
    }
    const LibraryEmptyState errorState =
        LibraryEmptyState::choose("", {}, false, error, false, LibraryScope::all);
    // The text of the sync error is passed on as the message, word for word.
    EXPECT_EQ(errorState.message, "offline");
    const LibraryEmptyState scopeState =
        LibraryEmptyState::choose("", {}, false, std::nullopt, true, LibraryScope::pinned);
    EXPECT_EQ(scopeState.panel()->title, "Nothing pinned");
    // Nothing can be created from the pinned scope's panel, so its action title stays unset.
    EXPECT_FALSE(scopeState.panel()->actionTitle);
}

TEST(LibraryEmptyStateTest, NoResultsTexts) {
    PromptListFilters one;
    one.sharedOnly = true;
    PromptListFilters two = one;
    two.model = "x";
    LibraryEmptyState s = LibraryEmptyState::choose("abc", {}, false, std::nullopt, true, LibraryScope::all);
    EXPECT_EQ(s.noResultsTitle(), QString::fromUtf8("No matches for \u201cabc\u201d"));
    // A search alone leaves the filter line unset rather than reading "0 filters active".
    EXPECT_FALSE(s.activeFilterLine());
    s = LibraryEmptyState::choose("", one, false, std::nullopt, true, LibraryScope::all);
    EXPECT_EQ(s.noResultsTitle(), "No prompts match your filters");
    EXPECT_EQ(s.activeFilterLine(), "1 filter active");
    s = LibraryEmptyState::choose("", two, false, std::nullopt, true, LibraryScope::all);
    EXPECT_EQ(s.activeFilterLine(), "2 filters active");
}

TEST(LibraryEmptyStateTest, ScopeAndPanelTexts) {
    const struct {
        LibraryScope scope;
        const char* icon;
        const char* title;
    } cases[] = {
        {LibraryScope::all, "tray.full", "No prompts yet"},
        {LibraryScope::recent, "clock.arrow.circlepath", "No recent activity"},
        {LibraryScope::favorites, "star", "No favorites"},
        {LibraryScope::pinned, "pin", "Nothing pinned"},
        {LibraryScope::shared, "link", "No shared prompts"},
        {LibraryScope::withVariables, "curlybraces", "No prompts with variables"},
        {LibraryScope::drafts, "doc.badge.ellipsis", "No drafts"},
        {LibraryScope::archived, "archivebox", "No archived prompts"},
        {LibraryScope::trash, "trash", "Trash is empty"},
    };
    for (const auto& c : cases) {
        // scopePanel() needs nothing but the scope, so each scope can be checked without finding
        // inputs that make choose() arrive at it.
        const LibraryEmptyState::Panel p = LibraryEmptyState::scopePanel(c.scope);
        EXPECT_EQ(p.icon, c.icon);
        EXPECT_EQ(p.title, c.title);
        EXPECT_FALSE(p.message.isEmpty());
    }
    EXPECT_EQ(LibraryEmptyState::scopePanel(LibraryScope::favorites).message,
              QString::fromUtf8("Star prompts you reach for often \u2014 they'll show up here."));
    // Only the kind is set here, so the title stops where the name of a collection would follow.
    // The panel is worked out from the state's fields when panel() is called.
    LibraryEmptyState collection;
    collection.kind = Kind::emptyCollection;
    EXPECT_EQ(collection.panel()->title, "No prompts in ");
    EXPECT_EQ(collection.panel()->actionTitle, "New Prompt");
    LibraryEmptyState offline;
    offline.kind = Kind::offlineNoCache;
    EXPECT_EQ(offline.panel()->title, QString::fromUtf8("Offline \u2014 first sync required"));
}

// Makes a prompt that no store knows. The tags are given as the text of a JSON array, and the
// model can be a name, an empty string or unset, three cases the popover has to tell apart.
core::CachedPromptPtr prompt(qint64 id, const char* tags, std::optional<QString> model) {
    core::CachedPrompt::Attributes a;
    a.id = id;
    a.tagsJSON = tags;
    a.model = model;
    return std::make_shared<core::CachedPrompt>(a);
}

TEST(FilterPopoverModelTest, ModelsAndTagsFromTheLivePrompts) {
    app::PromptSearchIndex index;
    const QList<core::CachedPromptPtr> live{
        prompt(1, R"(["AI","b"])", QString("gpt")),
        prompt(2, R"(["ai","c","B"])", QString("Claude")),
        prompt(3, "[]", QString("")),
        prompt(4, "[]", std::nullopt),
        prompt(5, "[]", QString("gpt")),
    };
    // The two "gpt" prompts give one entry, and the empty and the unset model give none. The
    // result is sorted, so "Claude" comes first although prompt 2 follows prompt 1.
    EXPECT_EQ(app::FilterPopoverModel::availableModels(live), (QStringList{"Claude", "gpt"}));
    // Tags that differ only in case are one tag, shown in the spelling met first: "AI" and "b"
    // from prompt 1 win over "ai" and "B" from prompt 2.
    EXPECT_EQ(app::FilterPopoverModel::availableTags(live, index), (QStringList{"AI", "b", "c"}));
}

TEST(FilterPopoverModelTest, ChipClicksToggleOneChoice) {
    using namespace app::FilterPopoverModel;
    PromptListFilters f = toggledOutputType({}, core::OutputType::json);
    EXPECT_EQ(f.outputType, core::OutputType::json);
    // Another choice replaces the current one, while the same choice again clears it: json, then
    // code, then code once more leaves no output type.
    f = toggledOutputType(f, core::OutputType::code);
    EXPECT_EQ(f.outputType, core::OutputType::code);
    f = toggledOutputType(f, core::OutputType::code);
    EXPECT_FALSE(f.outputType);
    f = toggledModel(f, "gpt");
    EXPECT_TRUE(isModelChecked(f, "gpt"));
    // Model names are compared with their case, unlike tags.
    EXPECT_FALSE(isModelChecked(f, "GPT"));
    f = toggledModel(f, "gpt");
    EXPECT_FALSE(f.model);
    // Status flags do not exclude each other as output types do, so drafts and shared are on
    // together.
    f = toggled(f, StatusFlag::drafts);
    f = toggled(f, StatusFlag::shared);
    EXPECT_TRUE(f.draftsOnly && f.sharedOnly);
    EXPECT_TRUE(isOn(f, StatusFlag::shared));
    EXPECT_FALSE(isOn(f, StatusFlag::favorites));
}

TEST(DroppedFilesTest, OnlyLocalFilesAreImported) {
    const QList<QUrl> dropped{QUrl("https://example.com/prompts.json"), QUrl::fromLocalFile("/tmp/a.json"),
                              QUrl("http://127.0.0.1/b.json"), QUrl("file:///tmp/c.md"), QUrl()};
    // The scheme decides, not the host: a web address on this same machine is dropped like any
    // other. The empty URL goes too, and the files that remain keep the order they were dropped
    // in.
    EXPECT_EQ(app::DroppedFiles::localFiles(dropped),
              (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.json"), QUrl("file:///tmp/c.md")}));
}

} // namespace
} // namespace cadrel::test
