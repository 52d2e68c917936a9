#pragma once

#include <QtGlobal>

#include <functional>

namespace cadrel::app {

using FocusedAction = std::function<void()>;

// What can be done to the prompt selected in the library window in front. The library window
// publishes a fresh record whenever its selection, list or the prompt's flags change.
struct FocusedPromptActions {
    qint64 promptId = 0;
    bool favorite = false;
    bool pinned = false;
    bool archived = false;
    FocusedAction copy;
    FocusedAction fillAndCopy;
    FocusedAction toggleFavorite;
    FocusedAction togglePin;
    FocusedAction toggleArchive;
    FocusedAction moveToTrash;
    FocusedAction share;
    FocusedAction showHistory;
    FocusedAction openInNewWindow;
    FocusedAction runInPlayground;
};

// What the library window in front can do as a whole.
struct LibraryWindowActions {
    FocusedAction newPrompt;
    FocusedAction newFromAI;
    FocusedAction newFromTemplate;
    FocusedAction openCommandPalette;
    FocusedAction openFilters;
    FocusedAction toggleSidebar;
    FocusedAction importLibrary;
    FocusedAction exportLibrary;
    FocusedAction focusSearch;
    FocusedAction syncNow;
};

} // namespace cadrel::app
