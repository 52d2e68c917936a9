#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The rounded chrome most renderers share: a surface fill and a 0.5-point hairline outline.
namespace cadrel::app::OutputCardPainter {

// A colour at another opacity.
QColor withAlpha(QColor color, qreal alpha);
// The platform's neutral gray at an opacity (fills of placeholders, chips and stripes).
QColor gray(qreal alpha);

void paintCard(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius,
               const QColor& fill = QColor());

// Soft shadows (black, 0.5 points down) under the host's child cards that ask for one through
// the properties "shadowOpacity" and "shadowBlur"; the host paints them before its children.
void paintChildShadows(QPainter& painter, const QWidget* host, qreal radius);

} // namespace cadrel::app::OutputCardPainter
