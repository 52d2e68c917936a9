#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace cadrel::core {

// Where an outbox operation stands. Only pending operations are sent.
enum class WriteOpStatus { pending, inFlight, conflict, failed };

namespace WriteOpStatuses {

std::optional<WriteOpStatus> fromRawValue(const QString& raw);
QString rawValue(WriteOpStatus status);

// What a stored raw value reads as: unknown text falls back to pending.
inline WriteOpStatus fromStored(const QString& raw) {
    return fromRawValue(raw).value_or(WriteOpStatus::pending);
}

std::optional<WriteOpStatus> decode(const QJsonValue& value);
inline QJsonValue encode(WriteOpStatus status) {
    return rawValue(status);
}

} // namespace WriteOpStatuses
} // namespace cadrel::core
