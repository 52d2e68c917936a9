/*
 * Reads the stored appearance mode from the preferences and sets the matching preferred appearance
 * on the theme controller.
 */
#include "share-extension/ShareAppearance.h"

#include "app/settings/AppearanceMode.h"
#include "theme/ThemeController.h"

namespace cadrel::app::ShareAppearance {

void apply(const UserDefaults& preferences, theme::ThemeController& theme) {
    theme.setPreferredAppearance(preferredAppearance(AppearanceModes::stored(preferences)));
}

} // namespace cadrel::app::ShareAppearance
