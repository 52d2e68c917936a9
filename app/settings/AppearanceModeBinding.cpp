#include "app/settings/AppearanceModeBinding.h"

#include "app/settings/AppSettings.h"
#include "theme/ThemeController.h"

namespace cadrel::app {

std::optional<theme::Appearance> preferredAppearance(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::light:
        return theme::Appearance::light;
    case AppearanceMode::dark:
        return theme::Appearance::dark;
    case AppearanceMode::system:
        break;
    }
    return std::nullopt;
}

void bindAppearanceMode(AppSettings& settings, theme::ThemeController& theme) {
    theme.setPreferredAppearance(preferredAppearance(settings.appearanceMode()));
    QObject::connect(&settings, &AppSettings::appearanceModeChanged, &theme, [&settings, &theme] {
        theme.setPreferredAppearance(preferredAppearance(settings.appearanceMode()));
    });
}

} // namespace cadrel::app
