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

void paintChildShadows(QPainter& painter, const QWidget* host, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const QObject* object : host->children()) {
        const auto* card = qobject_cast<const QWidget*>(object);
        if (!card || !card->isVisible() || !card->property("shadowOpacity").isValid())
            continue;
        const qreal opacity = card->property("shadowOpacity").toReal();
        const int blur = std::max(1, card->property("shadowBlur").toInt());
        // Widening rings of a share of the opacity each stand in for a blurred edge.
        const QRectF base = QRectF(card->geometry()).translated(0, 0.5);
        for (int i = blur; i >= 1; --i) {
            painter.setBrush(withAlpha(Qt::black, opacity / blur));
            painter.drawRoundedRect(base.adjusted(-i, -i, i, i), radius + i, radius + i);
        }
    }
    painter.restore();
}

} // namespace cadrel::app::OutputCardPainter
