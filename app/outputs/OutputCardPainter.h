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

} // namespace cadrel::app::OutputCardPainter
