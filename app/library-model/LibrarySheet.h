#pragma once

namespace cadrel::app {

// The sheets the library window presents, one flag each.
enum class LibrarySheet {
    commandPalette,
    templates,
    stats,
    onboarding,
    templatesForCreate,
    createWithAI,
    shortcutsHelp,
};

} // namespace cadrel::app
