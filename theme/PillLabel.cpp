/*
 * Draws text centred on a rounded, optionally bordered fill, sized to that text. The setters store
 * a value and schedule a repaint; those that change the size also tell the layout, which asks
 * sizeHint() again. Painting asks the subclass's colors() afresh, so no colour is stored here.
 */
#include "theme/PillLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::theme {

PillLabel::PillLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void PillLabel::setPadding(const QMargins& padding) {
    m_padding = padding;
    updateGeometry();
    update();
}

void PillLabel::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

QSize PillLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(m_text), metrics.height()).grownBy(m_padding);
}

void PillLabel::paintEvent(QPaintEvent*) {
    const Colors c = colors();
    const QRectF bounds = rect();
    // A negative radius becomes half the current height, so a pill 24 high gets 12 and its ends
    // are half circles.
    const qreal radius = m_cornerRadius < 0 ? bounds.height() / 2 : m_cornerRadius;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape);
    painter.fillPath(shape, c.fill);
    painter.setPen(c.text);
    painter.setFont(font());
    painter.drawText(bounds.marginsRemoved(m_padding), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    if (c.border.isValid()) {
        // Stroked inside the shape: half a pen in from the edge.
        QPen pen(c.border, 1);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A capsule 60 by 24 gives an inner rectangle 59 by 23 and a radius of 11.5, still half
        // its height, so the border runs parallel to the fill's edge.
        const QRectF inner = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inner, radius - 0.5, radius - 0.5);
    }
}

void PillLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace cadrel::theme
