#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace cadrel::core {

// Where a cached prompt or collection stands relative to the service. Stored as its raw value.
enum class SyncState { synced, pendingCreate, pendingUpdate, pendingDelete, conflict };

namespace SyncStates {

// Exact, case-sensitive match of the raw value; anything else is absent.
std::optional<SyncState> fromRawValue(const QString& raw);
QString rawValue(SyncState state);

// What a stored raw value reads as: unknown text falls back to synced.
inline SyncState fromStored(const QString& raw) {
    return fromRawValue(raw).value_or(SyncState::synced);
}

std::optional<SyncState> decode(const QJsonValue& value);
inline QJsonValue encode(SyncState state) {
    return rawValue(state);
}

} // namespace SyncStates
} // namespace cadrel::core
