#pragma once

#include <QList>
#include <QString>

namespace cadrel::app {

// The smart list that decides the base set of the library window's prompt list.
enum class LibraryScope { all, recent, favorites, pinned, shared, withVariables, drafts, archived, trash };

namespace LibraryScopes {
const QList<LibraryScope>& allCases();
// What the list column's toolbar title shows for the scope.
QString title(LibraryScope scope);
QString icon(LibraryScope scope);
} // namespace LibraryScopes

} // namespace cadrel::app
