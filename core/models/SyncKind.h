#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::core {

// The record kinds the change feed and the sync engine speak of.
enum class SyncKind { prompt, collection, template_, stitch };

namespace SyncKinds {

const QList<SyncKind>& allCases();
// Exact, case-sensitive match; anything else is absent.
std::optional<SyncKind> fromRawValue(const QString& raw);
QString rawValue(SyncKind kind);

} // namespace SyncKinds
} // namespace cadrel::core
