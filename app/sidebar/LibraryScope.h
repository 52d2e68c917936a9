#pragma once

namespace cadrel::app {

// The smart lists of the library window, in their fixed order.
enum class LibraryScope { all, recent, favorites, pinned, shared, withVariables, drafts, archived, trash };

// What the library window's content and detail columns show.
enum class LibrarySection { prompts, stitches, playground };

} // namespace cadrel::app
