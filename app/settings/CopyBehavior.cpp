/*
 * Lists the copy behaviors and converts them to and from their stored text.
 */
#include "app/settings/CopyBehavior.h"

namespace cadrel::app::CopyBehaviors {

const QList<CopyBehavior>& allCases() {
    static const QList<CopyBehavior> cases{CopyBehavior::copy, CopyBehavior::copyPaste,
                                           CopyBehavior::copyHide};
    return cases;
}

QString rawValue(CopyBehavior value) {
    switch (value) {
    case CopyBehavior::copy:
        return QStringLiteral("copy");
    case CopyBehavior::copyPaste:
        return QStringLiteral("copyPaste");
    case CopyBehavior::copyHide:
        return QStringLiteral("copyHide");
    }
    return {};
}

std::optional<CopyBehavior> fromRawValue(const QString& raw) {
    // Searches through rawValue instead of a second table, so both directions agree; a new case
    // must be added to allCases() too, or its stored text will not be recognised.
    for (CopyBehavior value : allCases()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace cadrel::app::CopyBehaviors
