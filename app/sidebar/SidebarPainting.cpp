/*
 * Paints the small pieces that sidebar rows are made of. The helpers that change pen, brush or
 * transform save and restore the painter, so a paintEvent can call them one after another.
 * drawSymbol reports whether it drew anything, which lets a caller fall back to a shape such as
 * drawFolder.
 */
#include "app/sidebar/SidebarPainting.h"

#include "theme/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel::app::SidebarPainting {

bool drawSymbol(QPainter& painter, const QRectF& frame, const QString& symbol, const QColor& color,
                int size) {
    const QIcon icon = theme::SymbolImage::icon(symbol);
    const QPixmap pixmap =
        theme::SymbolImage::tinted(icon, size, color, painter.device()->devicePixelRatioF());
    if (pixmap.isNull())
        return false;
    // The pixmap's size is in device pixels: 28 pixels at ratio 2 are 14 logical units, the unit
    // of the frame it is centred in.
    const QSizeF logical = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    painter.drawPixmap(
        QPointF(frame.center().x() - logical.width() / 2, frame.center().y() - logical.height() / 2), pixmap);
    return true;
}

void drawFolder(QPainter& painter, const QRectF& frame, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF body(frame.left() + 2, frame.top() + 4.5, frame.width() - 4, frame.height() - 8);
    painter.drawRoundedRect(QRectF(body.left(), body.top() - 1.5, body.width() * 0.45, 3), 1, 1);
    painter.drawRoundedRect(body, 1.5, 1.5);
    painter.restore();
}

void drawChevron(QPainter& painter, const QRectF& frame, bool expanded, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, the quarter turn moves the tip from (2, 0) to (0, 2), which
    // is down because y grows downwards.
    painter.translate(frame.center());
    if (expanded)
        painter.rotate(90);
    QPainterPath path;
    path.moveTo(-1.5, -3.5);
    path.lineTo(2, 0);
    path.lineTo(-1.5, 3.5);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

void drawRowBackground(QPainter& painter, const QRectF& rowRect, const QColor& fill) {
    if (fill.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rowRect.adjusted(6, 0, -6, 0), 6, 6);
    painter.restore();
}

QColor withOpacity(QColor color, qreal opacity) {
    // Scales the alpha the colour already has: 0.5 at opacity 0.5 becomes 0.25.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace cadrel::app::SidebarPainting
