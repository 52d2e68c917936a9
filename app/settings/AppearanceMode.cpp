/*
 * Translates the appearance preference between its enum, its stored text and the theme's own type.
 * AppSettings loads it through stored(), and preferredAppearance() turns a mode into a theme
 * choice.
 */
#include "app/settings/AppearanceMode.h"

#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"

namespace cadrel::app {

namespace AppearanceModes {

// fromRawValue() searches this list, so a new mode must be added both here and in rawValue() to be
// recognised when read back.
const QList<AppearanceMode>& allCases() {
    static const QList<AppearanceMode> cases{AppearanceMode::system, AppearanceMode::light,
                                             AppearanceMode::dark};
    return cases;
}

QString rawValue(AppearanceMode value) {
    switch (value) {
    case AppearanceMode::system:
        return QStringLiteral("system");
    case AppearanceMode::light:
        return QStringLiteral("light");
    case AppearanceMode::dark:
        return QStringLiteral("dark");
    }
    return {};
}

std::optional<AppearanceMode> fromRawValue(const QString& raw) {
    for (AppearanceMode value : allCases()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

AppearanceMode stored(const UserDefaults& defaults) {
    // A missing key becomes empty text, which matches no raw value, so it ends at system just as
    // unknown text does.
    return fromRawValue(defaults.string(SettingsKeys::appearanceMode).value_or(QString()))
        .value_or(AppearanceMode::system);
}

} // namespace AppearanceModes

std::optional<theme::Appearance> preferredAppearance(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::light:
        return theme::Appearance::light;
    case AppearanceMode::dark:
        return theme::Appearance::dark;
    case AppearanceMode::system:
        // Following the system is expressed as nullopt, which callers must tell apart from a fixed
        // light or dark.
        break;
    }
    return std::nullopt;
}

} // namespace cadrel::app
