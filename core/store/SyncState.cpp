#include "core/store/SyncState.h"

#include <array>

namespace cadrel::core::SyncStates {
namespace {

constexpr std::array<const char*, 5> kRaw{"synced", "pendingCreate", "pendingUpdate", "pendingDelete",
                                          "conflict"};

} // namespace

std::optional<SyncState> fromRawValue(const QString& raw) {
    for (size_t i = 0; i < kRaw.size(); ++i) {
        if (raw == QLatin1String(kRaw[i]))
            return static_cast<SyncState>(i);
    }
    return std::nullopt;
}

QString rawValue(SyncState state) {
    return QString::fromLatin1(kRaw[static_cast<size_t>(state)]);
}

std::optional<SyncState> decode(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

} // namespace cadrel::core::SyncStates
