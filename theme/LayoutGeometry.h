#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Small helpers shared by the flow layouts to turn measured (fractional) geometry into widget pixels.
namespace cadrel::theme::LayoutGeometry {

int ceilToInt(qreal value);

// The right edge of the widest row: the greatest x + width among the items.
qreal rowExtent(const QList<QPointF>& positions, const QList<QSizeF>& sizes);
qreal rowExtent(const QList<QRectF>& frames);

} // namespace cadrel::theme::LayoutGeometry
