/*
 * Turns sidebar clicks into writes on the window state, and reads that state back to tell which
 * smart list is highlighted.
 */
#include "app/sidebar/SidebarSelection.h"

#include "app/library-model/LibraryWindowState.h"

namespace cadrel::app::SidebarSelection {

bool isScopeSelected(const LibraryWindowState& state, LibraryScope scope) {
    return state.section() == LibrarySection::prompts && state.selectedScope() == scope &&
           !state.selectedCollectionID();
}

void selectScope(LibraryWindowState& state, LibraryScope scope) {
    state.setSection(LibrarySection::prompts);
    state.setSelectedScope(scope);
    state.setSelectedCollectionID(std::nullopt);
}

void selectStitches(LibraryWindowState& state) {
    state.setSection(LibrarySection::stitches);
    state.setSelectedCollectionID(std::nullopt);
}

void selectCollection(LibraryWindowState& state, qint64 id) {
    state.setSection(LibrarySection::prompts);
    // The scope keeps its old value, yet isScopeSelected is false for all scopes while a
    // collection is set.
    state.setSelectedCollectionID(id);
}

} // namespace cadrel::app::SidebarSelection
