/*
 * Paints an arc that a timer turns by 30 degrees every 50 ms, a full turn in 600 ms, and only
 * while the widget is shown.
 */
#include "theme/SmallSpinner.h"

#include <QPainter>

namespace cadrel::theme {

SmallSpinner::SmallSpinner(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void SmallSpinner::showEvent(QShowEvent*) {
    m_timer.start();
}

void SmallSpinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Angles are in sixteenths of a degree; the minus makes it turn clockwise, and 270 leaves a
    // quarter open.
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
}

} // namespace cadrel::theme
