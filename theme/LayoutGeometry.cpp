#include "theme/LayoutGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cadrel::theme::LayoutGeometry {

int ceilToInt(qreal value) {
    if (!std::isfinite(value))
        return (1 << 24) - 1; // QWIDGETSIZE_MAX
    // Measured values come from integer widget sizes; shave rounding noise before the ceiling.
    return int(std::ceil(value - 1e-9));
}

qreal rowExtent(const QList<QPointF>& positions, const QList<QSizeF>& sizes) {
    qreal extent = 0;
    for (qsizetype i = 0; i < positions.size() && i < sizes.size(); ++i)
        extent = std::max(extent, positions.at(i).x() + sizes.at(i).width());
    return extent;
}

qreal rowExtent(const QList<QRectF>& frames) {
    qreal extent = 0;
    for (const QRectF& frame : frames)
        extent = std::max(extent, frame.right());
    return extent;
}

} // namespace cadrel::theme::LayoutGeometry
