#pragma once

#include "theme/Appearance.h"

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

class UserDefaults;

// How the application's windows choose light or dark. Raw values are what the preferences file stores.
enum class AppearanceMode { system, light, dark };

namespace AppearanceModes {

// In the order the pickers show them.
const QList<AppearanceMode>& allCases();
QString rawValue(AppearanceMode value);
// Exact, case-sensitive match; anything else is absent.
std::optional<AppearanceMode> fromRawValue(const QString& raw);

// The mode the preferences file holds; "system" when it holds none or an unknown one.
AppearanceMode stored(const UserDefaults& defaults);

} // namespace AppearanceModes

// "system" states no preference (the desktop decides); light and dark force their appearance.
std::optional<theme::Appearance> preferredAppearance(AppearanceMode mode);

} // namespace cadrel::app
