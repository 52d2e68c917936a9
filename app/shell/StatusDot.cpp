/*
 * Paints one antialiased disc that fills a fixed-size widget, in the colour given at construction.
 */
#include "app/shell/StatusDot.h"

#include <QPainter>

namespace cadrel::app {

StatusDot::StatusDot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setObjectName(QStringLiteral("StatusDot"));
    setFixedSize(sizeHint());
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Half a pixel off each side keeps the soft edge inside the widget: 6 by 6 gives a disc 5
    // across.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace cadrel::app
