/*
 * Maps SyncKind values to their wire names and back through one shared table.
 */
#include "core/models/SyncKind.h"

#include <array>

namespace cadrel::core::SyncKinds {
namespace {

// Indexed by the enum's value, so the order must match SyncKind: "template" at index 2 is
// template_. A new kind needs an entry here and in allCases().
constexpr std::array<const char*, 4> kRaw{"prompt", "collection", "template", "stitch"};

} // namespace

const QList<SyncKind>& allCases() {
    static const QList<SyncKind> cases{SyncKind::prompt, SyncKind::collection, SyncKind::template_,
                                       SyncKind::stitch};
    return cases;
}

std::optional<SyncKind> fromRawValue(const QString& raw) {
    for (size_t i = 0; i < kRaw.size(); ++i) {
        if (raw == QLatin1String(kRaw[i]))
            return static_cast<SyncKind>(i);
    }
    return std::nullopt;
}

QString rawValue(SyncKind kind) {
    return QString::fromLatin1(kRaw[static_cast<size_t>(kind)]);
}

} // namespace cadrel::core::SyncKinds
