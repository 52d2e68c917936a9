/*
 * Fixes which scopes get a sidebar row and in what order, and maps a scope to its number in the
 * index's counts. The two lists share no scope, so a scope has one row at most.
 */
#include "app/sidebar/SidebarSmartLists.h"

namespace cadrel::app::SidebarSmartLists {

const QList<LibraryScope>& smartListRows() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<LibraryScope> rows{LibraryScope::all,       LibraryScope::recent,
                                          LibraryScope::favorites, LibraryScope::drafts,
                                          LibraryScope::shared,    LibraryScope::withVariables};
    return rows;
}

const QList<LibraryScope>& toolRows() {
    static const QList<LibraryScope> rows{LibraryScope::archived, LibraryScope::trash};
    return rows;
}

qint64 count(LibraryScope scope, const LibraryIndex::SmartListCounts& counts) {
    // Without a default case, a compiler can warn when a new scope is missing here.
    switch (scope) {
    case LibraryScope::all:
        return counts.all;
    case LibraryScope::recent:
        return counts.recent;
    case LibraryScope::favorites:
        return counts.favorites;
    case LibraryScope::pinned:
        return counts.pinned;
    case LibraryScope::shared:
        return counts.shared;
    case LibraryScope::withVariables:
        return counts.withVariables;
    case LibraryScope::drafts:
        return counts.drafts;
    case LibraryScope::archived:
        return counts.archived;
    case LibraryScope::trash:
        return counts.trash;
    }
    return 0;
}

} // namespace cadrel::app::SidebarSmartLists
