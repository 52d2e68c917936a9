#include "app/settings/AppearanceMode.h"

namespace cadrel::app::AppearanceModes {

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

} // namespace cadrel::app::AppearanceModes
