/*
 * Pushes the chosen mode into the theme once, then again on each change signal.
 */
#include "app/settings/AppearanceModeBinding.h"

#include "app/settings/AppSettings.h"
#include "theme/ThemeController.h"

namespace cadrel::app {

void bindAppearanceMode(AppSettings& settings, theme::ThemeController& theme) {
    theme.setPreferredAppearance(preferredAppearance(settings.appearanceMode()));
    // The connection ends when either the settings or the theme is destroyed, so the captured
    // references are not used after that.
    QObject::connect(&settings, &AppSettings::appearanceModeChanged, &theme, [&settings, &theme] {
        theme.setPreferredAppearance(preferredAppearance(settings.appearanceMode()));
    });
}

} // namespace cadrel::app
