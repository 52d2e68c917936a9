#pragma once

namespace cadrel::app {
class UserDefaults;
}

namespace cadrel::theme {
class ThemeController;
}

namespace cadrel::app::ShareAppearance {

// Draws the share sheet in the appearance the application is set to (light, dark, or the
// desktop's), so it matches the application's windows.
void apply(const UserDefaults& preferences, theme::ThemeController& theme);

} // namespace cadrel::app::ShareAppearance
