/*
 * Converts SyncState to and from its stored text through one table of names, where a name's index
 * is the enumerator's value; decode adds a JSON type check before the same lookup.
 */
#include "core/store/SyncState.h"

#include <array>

namespace cadrel::core::SyncStates {
namespace {

// Must keep the enumerators' order: index 1, "pendingCreate", is cast straight to
// SyncState::pendingCreate, and rawValue indexes the table the same way without a range check.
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
    // One copy that every record storing the state shares.
    static const std::array<QString, kRaw.size()> values = [] {
        std::array<QString, kRaw.size()> texts;
        for (size_t i = 0; i < kRaw.size(); ++i)
            texts[i] = QString::fromLatin1(kRaw[i]);
        return texts;
    }();
    return values[static_cast<size_t>(state)];
}

std::optional<SyncState> decode(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

} // namespace cadrel::core::SyncStates
