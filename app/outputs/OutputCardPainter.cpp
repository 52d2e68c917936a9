#include "app/outputs/OutputCardPainter.h"

#include "theme/MacDesignTokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace cadrel::app::OutputCardPainter {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

QColor gray(qreal alpha) {
    return withAlpha(QColor(142, 142, 147), alpha);
}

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

} // namespace cadrel::app::OutputCardPainter
