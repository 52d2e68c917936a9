/*
 * Paints a disc with a cross punched out of it, in a colour looked up at each call. paint() does
 * no drawing of its own: it asks pixmap() for an image of the rectangle's size and puts that on
 * the painter. No image is kept between calls, so a changed palette shows at the next paint.
 */
#include "theme/ClearButtonIconEngine.h"

#include <QApplication>
#include <QPainter>

namespace cadrel::theme {

ClearButtonIconEngine::ClearButtonIconEngine(const QWidget* field) : m_field(field) {}

void ClearButtonIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                  QIcon::State state) {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QPixmap ClearButtonIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    // The QPointer turns null once the field is destroyed; an icon that outlives it uses the
    // application's palette.
    const QPalette palette = m_field ? m_field->palette() : QApplication::palette();
    // Pressed, it darkens (or lightens, in dark appearance) to the text colour.
    QColor color = palette.color(mode == QIcon::Active ? QPalette::Text : QPalette::PlaceholderText);
    if (mode == QIcon::Disabled)
        color.setAlphaF(color.alphaF() * 0.4);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a 20 x 20 rectangle the disc is 16 across, the pen about 1.8 wide, and the cross reaches
    // 3.2 from the centre along each axis.
    const qreal side = std::min(size.width(), size.height()) * 0.8;
    const QRectF circle(QPointF(0, 0), QSizeF(side, side));
    const QRectF placed = circle.translated(QRectF(QPointF(0, 0), QSizeF(size)).center() - circle.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(placed);
    // The cross is cut out, so the field's own background shows through it.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // DestinationOut erases by the source's opacity, so the black itself never shows.
    painter.setPen(QPen(Qt::black, std::max(1.5, side / 9), Qt::SolidLine, Qt::RoundCap));
    const qreal arm = side * 0.2;
    const QPointF c = placed.center();
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    return pixmap;
}

QIconEngine* ClearButtonIconEngine::clone() const {
    return new ClearButtonIconEngine(m_field);
}

QString ClearButtonIconEngine::key() const {
    return QStringLiteral("ClearButtonIconEngine");
}

} // namespace cadrel::theme
