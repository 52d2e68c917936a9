#pragma once

#include "core/store/WriteOpKind.h"

#include <QString>

#include <optional>

namespace cadrel::core {

// An edit the service refused for what it carries (an invalid field, too large) is not dropped:
// its operation is kept as one waiting on the user, like a conflict, so it holds its record (no
// pull, version list or share refresh replaces the user's text), outlasts a restart and is settled
// the same way ("Keep mine" sends the user's version as it now stands, "Use server" takes the
// service's). Its stored reason carries a mark, so the views say the change was refused rather
// than made elsewhere.
class RefusedChange {
public:
    // The operations kept so: the edits that carry the user's fields, a favourite among them (it
    // goes out as an edit of the whole record, which the library keeps showing as the user made it).
    static bool keeps(WriteOpKind kind) {
        return kind == WriteOpKind::promptUpdate || kind == WriteOpKind::promptToggleFavorite ||
               kind == WriteOpKind::collectionUpdate;
    }
    // The reason as the operation stores it.
    static QString stored(const QString& reason) { return mark() + reason; }
    // The service's reason when the stored text is a refusal's, else none.
    static std::optional<QString> reason(const QString& stored) {
        if (!stored.startsWith(mark()))
            return std::nullopt;
        return stored.mid(mark().size());
    }

private:
    static QString mark() { return QStringLiteral("refused: "); }
};

} // namespace cadrel::core
