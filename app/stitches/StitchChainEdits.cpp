/*
 * Computes the new order of a chain on a copy, leaving the caller's list as it was.
 */
#include "app/stitches/StitchChainEdits.h"

namespace cadrel::app::StitchChainEdits {

std::optional<QList<qint64>> added(const QList<qint64>& chain, const QList<qint64>& chosen) {
    if (chosen.isEmpty())
        return std::nullopt;
    QList<qint64> order = chain;
    // Checking the growing list also drops repeats within the choice: [1, 2] with [2, 3, 3] gives
    // [1, 2, 3].
    for (qint64 id : chosen)
        if (!order.contains(id))
            order.append(id);
    return order;
}

std::optional<QList<qint64>> moved(const QList<qint64>& chain, qsizetype index, int step) {
    // In [5, 7, 9], index 2 with step -1 gives [5, 9, 7]; index 0 with step -1 gives nothing.
    const qsizetype target = index + step;
    if (index < 0 || index >= chain.size() || target < 0 || target >= chain.size())
        return std::nullopt;
    QList<qint64> order = chain;
    order.swapItemsAt(index, target);
    return order;
}

std::optional<QList<qint64>> removed(const QList<qint64>& chain, qsizetype index) {
    if (index < 0 || index >= chain.size())
        return std::nullopt;
    QList<qint64> order = chain;
    order.removeAt(index);
    return order;
}

} // namespace cadrel::app::StitchChainEdits
