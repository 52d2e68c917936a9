#pragma once

#include "app/library-model/LibraryScope.h"
#include "app/library-model/LibrarySection.h"

#include <optional>

namespace cadrel::app {

class LibraryWindowState;

// How the sidebar's rows read and write the library window's selection.
namespace SidebarSelection {

// A smart-list row is selected only while the prompts section shows that scope and no collection.
bool isScopeSelected(const LibraryWindowState& state, LibraryScope scope);
// Smart-list click: prompts section, the scope, no collection (in that order).
void selectScope(LibraryWindowState& state, LibraryScope scope);
// "Stitches" click: the section changes and the collection selection is cleared; the scope stays.
void selectStitches(LibraryWindowState& state);
// Collection click: prompts section, then the collection.
void selectCollection(LibraryWindowState& state, qint64 id);

} // namespace SidebarSelection
} // namespace cadrel::app
