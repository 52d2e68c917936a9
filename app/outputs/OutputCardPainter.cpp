#include "app/outputs/OutputCardPainter.h"

#include "theme/MacDesignTokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace cadrel::app::OutputCardPainter {

void paintCard(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius,
               const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = rect.adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(theme::MacDesignTokens::hairline().resolve(widget), 0.5));
    painter.setBrush(fill.isValid() ? fill : theme::MacDesignTokens::surface().resolve(widget));
    painter.drawRoundedRect(inner, radius, radius);
    painter.restore();
}

void paintShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal opacity, qreal blur) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A few widening rings of falling opacity stand in for a blurred shadow.
    const int steps = std::max(1, int(blur));
    for (int i = steps; i >= 1; --i) {
        QColor color(0, 0, 0);
        color.setAlphaF(opacity / steps);
        painter.setBrush(color);
        painter.drawRoundedRect(rect.translated(0, 0.5).adjusted(-i, -i, i, i), radius + i, radius + i);
    }
    painter.restore();
}

} // namespace cadrel::app::OutputCardPainter
