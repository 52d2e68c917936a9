#pragma once

namespace cadrel::app {

// Where a dropped collection goes relative to the one it was dropped on: above it as a sibling,
// as its last child, or below it as a sibling.
enum class CollectionDropPosition { before, into, after };

} // namespace cadrel::app
