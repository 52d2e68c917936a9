/*
 * Lists the densities and converts them to and from their stored text.
 */
#include "app/settings/ListDensity.h"

namespace cadrel::app::ListDensities {

const QList<ListDensity>& allCases() {
    static const QList<ListDensity> cases{ListDensity::compact, ListDensity::regular,
                                          ListDensity::comfortable};
    return cases;
}

QString rawValue(ListDensity value) {
    switch (value) {
    case ListDensity::compact:
        return QStringLiteral("compact");
    case ListDensity::regular:
        return QStringLiteral("regular");
    case ListDensity::comfortable:
        return QStringLiteral("comfortable");
    }
    return {};
}

std::optional<ListDensity> fromRawValue(const QString& raw) {
    // Compares against rawValue instead of a second table, so both directions agree; a density
    // missing from allCases() could be written but not read back.
    for (ListDensity value : allCases()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace cadrel::app::ListDensities
