/*
 * Decides what an empty prompt list says and supplies the wording. choose() turns search, filters,
 * sync status and cache into a kind plus the fields that kind needs, leaving the callbacks, name
 * and quick panel key unset for its caller. panel(), noResultsTitle() and activeFilterLine() then
 * turn those fields into text. choose() never yields emptyCollection or offlineNoCache, so code
 * wanting those sets the kind itself.
 */
#include "app/library/LibraryEmptyState.h"

#include "app/library/LibraryTexts.h"

namespace cadrel::app {

LibraryEmptyState LibraryEmptyState::choose(const QString& searchQuery, const PromptListFilters& filters,
                                            bool isPulling, const std::optional<QString>& lastError,
                                            bool cacheHasLivePrompts, LibraryScope scope) {
    LibraryEmptyState state;
    if (searchQuery.isEmpty() && !filters.isActive()) {
        // Tested before the error, so a pull running while an earlier error is still set shows
        // loading. Once the cache holds a live prompt, neither loading nor the error is shown,
        // only the scope's text.
        if (isPulling && !cacheHasLivePrompts) {
            state.kind = Kind::loading;
        } else if (lastError && !cacheHasLivePrompts) {
            state.kind = Kind::syncError;
            state.message = *lastError;
        } else if (cacheHasLivePrompts) {
            state.kind = Kind::scopeEmpty;
            state.scope = scope;
        } else {
            state.kind = Kind::firstRunSignedIn;
        }
        return state;
    }
    // A search or an active filter leads here whatever the sync status: searching during the first
    // pull shows no results, not loading. The query is kept as typed, so one of spaces only also
    // counts as a search.
    state.kind = Kind::noFilterResults;
    state.query = searchQuery;
    state.activeFilterCount = filters.activeCount();
    return state;
}

LibraryEmptyState::Panel LibraryEmptyState::scopePanel(LibraryScope scope) {
    switch (scope) {
    case LibraryScope::all:
        return {
            "tray.full", "No prompts yet", "Create your first prompt to start building your library.", {}};
    case LibraryScope::recent:
        return {"clock.arrow.circlepath",
                "No recent activity",
                "Copy or open a prompt and it'll appear here.",
                {}};
    case LibraryScope::favorites:
        return {"star",
                "No favorites",
                QStringLiteral("Star prompts you reach for often — they'll show up here."),
                {}};
    case LibraryScope::pinned:
        return {"pin", "Nothing pinned", "Pin prompts to the top of every list.", {}};
    case LibraryScope::shared:
        return {"link",
                "No shared prompts",
                "Share a prompt to anyone with a public link from the prompt detail.",
                {}};
    case LibraryScope::withVariables:
        return {"curlybraces",
                "No prompts with variables",
                "Add a {{variable}} placeholder to a prompt to see it here.",
                {}};
    case LibraryScope::drafts:
        return {
            "doc.badge.ellipsis", "No drafts", "Draft prompts you're still iterating on appear here.", {}};
    case LibraryScope::archived:
        return {"archivebox",
                "No archived prompts",
                "Archived prompts stay searchable without cluttering your library.",
                {}};
    case LibraryScope::trash:
        return {"trash",
                "Trash is empty",
                "Soft-deleted prompts show up here for 30 days before being permanently removed.",
                {}};
    }
    // Every scope above returns, so this empty panel only serves a value outside the enumeration.
    return {};
}

// Has a value for three kinds only; check the result before dereferencing it for any other. Scope
// panels carry no action title, so they get no button.
std::optional<LibraryEmptyState::Panel> LibraryEmptyState::panel() const {
    switch (kind) {
    case Kind::offlineNoCache:
        return Panel{"wifi.exclamationmark", QStringLiteral("Offline — first sync required"),
                     "Connect to the internet to download your library, then Cadrel works fully offline.",
                     QStringLiteral("Try again")};
    case Kind::emptyCollection:
        return Panel{"folder", QStringLiteral("No prompts in ") + name,
                     "Drag prompts here or create a new one in this collection.",
                     QStringLiteral("New Prompt")};
    case Kind::scopeEmpty:
        return scopePanel(scope);
    default:
        return std::nullopt;
    }
}

// The query wins when both are present: a search for "abc" with two filters is titled by "abc",
// and the filters appear only in activeFilterLine().
QString LibraryEmptyState::noResultsTitle() const {
    if (query.isEmpty())
        return QStringLiteral("No prompts match your filters");
    return QStringLiteral("No matches for “%1”").arg(query);
}

std::optional<QString> LibraryEmptyState::activeFilterLine() const {
    // A search without filters has a count of 0 and so gets no line.
    if (activeFilterCount < 1)
        return std::nullopt;
    return LibraryTexts::activeFilters(activeFilterCount);
}

} // namespace cadrel::app
