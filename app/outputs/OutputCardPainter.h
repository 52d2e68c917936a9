#pragma once

#include <QColor>
#include <QRectF>

#include <functional>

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

// Whether `painter` maps whole logical pixels onto whole device pixels, so that a kept image of a
// shape copies exactly as the shape would paint.
bool mapsWholePixels(const QPainter& painter);

// Calls `paint` (which paints within `box`) once for each band of kBandRows rows of `box`, clipped to
// it. Qt's raster engine hands a fill of more than about a hundred spans (rows of a tall shape) to
// the global thread pool and waits for it: on a busy machine the wait costs a frame far more than
// the fill, and the pool may be busy with this application's own long work. A band is filled here.
// A box taller than kMostBandedRows (more than a screen, of which a paint shows a part) is painted
// in one go: going over its bands would cost more than the wait.
constexpr int kBandRows = 24;
constexpr int kMostBandedRows = 2048;
void paintInBands(QPainter& painter, const QRect& box, const std::function<void()>& paint);

// Soft shadows (black, 0.5 points down) under the host's child cards that ask for one through
// the properties "shadowOpacity" and "shadowBlur"; the host paints them before its children.
void paintChildShadows(QPainter& painter, const QWidget* host, qreal radius);

} // namespace cadrel::app::OutputCardPainter
