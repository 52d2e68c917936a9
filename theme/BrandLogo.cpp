/*
 * Draws an SVG from the application's resources through one shared renderer, for the widget's
 * painting as well as for pixmaps and icons. Both routes end in the same draw helper, so a widget
 * and a pixmap of equal size place the artwork alike. The widget's size is fixed at construction;
 * the corner radius can change later.
 */
#include "theme/BrandLogo.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace cadrel::theme {

namespace {

QSvgRenderer& renderer() {
    static QSvgRenderer instance(QStringLiteral(":/cadrel/LogoMark.svg"));
    return instance;
}

void draw(QPainter& painter, qreal size) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Vector drawing at the frame's size: smooth at any size, never tinted by the palette.
    renderer().render(&painter, BrandLogo::artworkRect(size));
}

} // namespace

BrandLogo::BrandLogo(qreal size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(qRound(size), qRound(size));
    setAccessibleName(QStringLiteral("Cadrel"));
}

qreal BrandLogo::aspectRatio() {
    const QRectF box = renderer().viewBoxF();
    // A view box without height, as when the SVG did not load, counts as square, which avoids
    // dividing by zero.
    return box.height() > 0 ? box.width() / box.height() : 1.0;
}

QRectF BrandLogo::artworkRect(qreal size) {
    const qreal ratio = aspectRatio();
    // The longer side fills the square: at size 100, a ratio of 2 gives 100 x 50 at (0, 25), and
    // 0.5 gives 50 x 100 at (25, 0).
    const QSizeF fitted = ratio >= 1 ? QSizeF(size, size / ratio) : QSizeF(size * ratio, size);
    return {(size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted.width(), fitted.height()};
}

QPixmap BrandLogo::pixmap(int size) {
    QPixmap result(size, size);
    // A new pixmap's pixels are uninitialised, so they are cleared before drawing.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    draw(painter, size);
    return result;
}

QIcon BrandLogo::icon() {
    // Each size drawn from the vector art, so small icons stay crisp instead of being scaled down.
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        result.addPixmap(pixmap(size));
    return result;
}

void BrandLogo::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

QSize BrandLogo::sizeHint() const {
    return {qRound(m_size), qRound(m_size)};
}

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_cornerRadius > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, m_size, m_size), m_cornerRadius, m_cornerRadius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(shape);
    }
    draw(painter, m_size);
}

} // namespace cadrel::theme
