/*
 * Converts an outbox status to its stored name and back, using the position in one table as the
 * enum value.
 */
#include "core/store/WriteOpStatus.h"

#include <array>

namespace cadrel::core::WriteOpStatuses {
namespace {

// Same order as WriteOpStatus: "conflict" at index 2 is read back as WriteOpStatus::conflict.
constexpr std::array<const char*, 4> kRaw{"pending", "inFlight", "conflict", "failed"};

} // namespace

std::optional<WriteOpStatus> fromRawValue(const QString& raw) {
    for (size_t i = 0; i < kRaw.size(); ++i) {
        if (raw == QLatin1String(kRaw[i]))
            return static_cast<WriteOpStatus>(i);
    }
    return std::nullopt;
}

QString rawValue(WriteOpStatus status) {
    return QString::fromLatin1(kRaw[static_cast<size_t>(status)]);
}

std::optional<WriteOpStatus> decode(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

} // namespace cadrel::core::WriteOpStatuses
