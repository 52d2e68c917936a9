#pragma once

namespace cadrel::app {

// What the library window's content and detail columns show.
enum class LibrarySection { prompts, stitches, playground };

} // namespace cadrel::app
