#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

// Drawing helpers shared by the sidebar's painted rows.
namespace cadrel::app::SidebarPainting {

// The symbol image from the icon theme, tinted; false (nothing drawn) when the theme has none.
bool drawSymbol(QPainter& painter, const QRectF& frame, const QString& symbol, const QColor& color, int size);
// A plain folder shape, for when the icon theme has no folder image.
void drawFolder(QPainter& painter, const QRectF& frame, const QColor& color);
// The disclosure chevron: pointing right, or down when expanded.
void drawChevron(QPainter& painter, const QRectF& frame, bool expanded, const QColor& color);
// The rounded background of a 26-point row, inset 6 points left and right.
void drawRowBackground(QPainter& painter, const QRectF& rowRect, const QColor& fill);
QColor withOpacity(QColor color, qreal opacity);

} // namespace cadrel::app::SidebarPainting
