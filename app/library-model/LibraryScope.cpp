/*
 * Fixes the order of the scopes and gives each its title and icon name; a new scope has to be
 * added to the list and to both switches, or it is left out of the list and gets empty strings.
 */
#include "app/library-model/LibraryScope.h"

namespace cadrel::app::LibraryScopes {

const QList<LibraryScope>& allCases() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QList<LibraryScope> cases{
        LibraryScope::all,    LibraryScope::recent,   LibraryScope::favorites,
        LibraryScope::pinned, LibraryScope::shared,   LibraryScope::withVariables,
        LibraryScope::drafts, LibraryScope::archived, LibraryScope::trash};
    return cases;
}

QString title(LibraryScope scope) {
    switch (scope) {
    case LibraryScope::all:
        return QStringLiteral("All Prompts");
    case LibraryScope::recent:
        return QStringLiteral("Recently Used");
    case LibraryScope::favorites:
        return QStringLiteral("Favorites");
    case LibraryScope::pinned:
        return QStringLiteral("Pinned");
    case LibraryScope::shared:
        return QStringLiteral("Shared");
    case LibraryScope::withVariables:
        return QStringLiteral("With Variables");
    case LibraryScope::drafts:
        return QStringLiteral("Drafts");
    case LibraryScope::archived:
        return QStringLiteral("Archived");
    case LibraryScope::trash:
        return QStringLiteral("Recently Deleted");
    }
    return {};
}

// The names for favorites, shared, withVariables and drafts equal those
// FilterPopoverModel::statusSymbol returns for the matching flags; change both together to keep
// them alike.
QString icon(LibraryScope scope) {
    switch (scope) {
    case LibraryScope::all:
        return QStringLiteral("tray.full");
    case LibraryScope::recent:
        return QStringLiteral("clock.arrow.circlepath");
    case LibraryScope::favorites:
        return QStringLiteral("star");
    case LibraryScope::pinned:
        return QStringLiteral("pin");
    case LibraryScope::shared:
        return QStringLiteral("link");
    case LibraryScope::withVariables:
        return QStringLiteral("curlybraces");
    case LibraryScope::drafts:
        return QStringLiteral("doc.badge.ellipsis");
    case LibraryScope::archived:
        return QStringLiteral("archivebox");
    case LibraryScope::trash:
        return QStringLiteral("trash");
    }
    return {};
}

} // namespace cadrel::app::LibraryScopes
