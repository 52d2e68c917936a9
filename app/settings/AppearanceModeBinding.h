#pragma once

#include "app/settings/AppearanceMode.h"
#include "theme/Appearance.h"

#include <optional>

namespace cadrel::theme {
class ThemeController;
}

namespace cadrel::app {

class AppSettings;

// Applies the settings' appearance mode to the theme now and whenever it changes.
void bindAppearanceMode(AppSettings& settings, theme::ThemeController& theme);

} // namespace cadrel::app
