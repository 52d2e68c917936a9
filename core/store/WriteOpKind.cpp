/*
 * Maps each WriteOpKind to its stored name and back by position in one table, which also yields
 * the list of all kinds.
 */
#include "core/store/WriteOpKind.h"

#include <array>

namespace cadrel::core::WriteOpKinds {
namespace {

// Names stand in the order of the enumerators, because the index is the enum value:
// "collectionCreate" at 10 is WriteOpKind::collectionCreate. A kind inserted in the enumeration
// needs its name at the same place, or later kinds read and write the wrong text.
constexpr std::array<const char*, 20> kRaw{
    "promptUpdate",        "promptCreate",          "promptDelete",
    "promptRestore",       "promptPermanentDelete", "promptTogglePin",
    "promptToggleArchive", "promptToggleFavorite",  "promptShare",
    "promptUnshare",       "collectionCreate",      "collectionUpdate",
    "collectionDelete",    "collectionRestore",     "collectionPermanentDelete",
    "collectionReorder",   "collectionAddPrompt",   "collectionRemovePrompt",
    "collectionShare",     "collectionUnshare",
};

} // namespace

const QList<WriteOpKind>& allCases() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<WriteOpKind> cases = [] {
        QList<WriteOpKind> list;
        for (size_t i = 0; i < kRaw.size(); ++i)
            list.append(static_cast<WriteOpKind>(i));
        return list;
    }();
    return cases;
}

std::optional<WriteOpKind> fromRawValue(const QString& raw) {
    for (size_t i = 0; i < kRaw.size(); ++i) {
        if (raw == QLatin1String(kRaw[i]))
            return static_cast<WriteOpKind>(i);
    }
    return std::nullopt;
}

QString rawValue(WriteOpKind kind) {
    return QString::fromLatin1(kRaw[static_cast<size_t>(kind)]);
}

std::optional<WriteOpKind> decode(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

} // namespace cadrel::core::WriteOpKinds
