#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The rounded chrome most renderers share: a surface fill and a 0.5-point hairline outline.
namespace cadrel::app::OutputCardPainter {

void paintCard(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius,
               const QColor& fill = QColor());
// A soft drop shadow drawn under a card of this rect (offset 0.5 down).
void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal opacity, qreal blur);

} // namespace cadrel::app::OutputCardPainter
