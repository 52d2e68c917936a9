#pragma once

#include "app/settings/AppearanceMode.h"
#include "theme/Appearance.h"

#include <optional>

namespace cadrel::theme {
class ThemeController;
}

namespace cadrel::app {

class AppSettings;

// "system" states no preference (the desktop decides); light and dark force their appearance.
std::optional<theme::Appearance> preferredAppearance(AppearanceMode mode);

// Applies the settings' appearance mode to the theme now and whenever it changes.
void bindAppearanceMode(AppSettings& settings, theme::ThemeController& theme);

} // namespace cadrel::app
