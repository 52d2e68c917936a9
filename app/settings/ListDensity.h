#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

// How tightly the prompt list is laid out. Raw values are what the preferences file stores.
enum class ListDensity { compact, regular, comfortable };

namespace ListDensities {

// In the order the pickers show them.
const QList<ListDensity>& allCases();
QString rawValue(ListDensity value);
// Exact, case-sensitive match; anything else is absent.
std::optional<ListDensity> fromRawValue(const QString& raw);

} // namespace ListDensities
} // namespace cadrel::app
