#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

// How the application's windows choose light or dark. Raw values are what the preferences file stores.
enum class AppearanceMode { system, light, dark };

namespace AppearanceModes {

// In the order the pickers show them.
const QList<AppearanceMode>& allCases();
QString rawValue(AppearanceMode value);
// Exact, case-sensitive match; anything else is absent.
std::optional<AppearanceMode> fromRawValue(const QString& raw);

} // namespace AppearanceModes
} // namespace cadrel::app
