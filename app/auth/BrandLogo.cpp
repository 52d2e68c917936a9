/*
 * Draws the logo from SVG text built into the program, through one renderer that every logo widget
 * shares. The drawing's view box gives its proportions, these give the centred rectangle inside
 * the widget's square, and painting fills that rectangle.
 */
#include "app/auth/BrandLogo.h"

#include <QPainter>
#include <QSvgRenderer>

namespace cadrel::app {

namespace {

// "LogoMark": a picture frame (cadre) of two corner brackets around a spark, on a rounded
// indigo-to-violet tile.
constexpr char logoMark[] = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#4F46E5"/>
      <stop offset="1" stop-color="#9333EA"/>
    </linearGradient>
  </defs>
  <rect x="4" y="4" width="120" height="120" rx="28" fill="url(#tile)"/>
  <path d="M30 54 V30 H54" fill="none" stroke="#FFFFFF" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M98 74 V98 H74" fill="none" stroke="#FFFFFF" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M64 42 L70 58 L86 64 L70 70 L64 86 L58 70 L42 64 L58 58 Z" fill="#FDE68A"/>
</svg>)SVG";

// Parsed on the first call and kept until exit. fromRawData copies nothing, so the text must live
// as long as the renderer, as the static array does; the - 1 leaves out the closing NUL.
QSvgRenderer& renderer() {
    static QSvgRenderer instance(QByteArray::fromRawData(logoMark, sizeof(logoMark) - 1));
    return instance;
}

} // namespace

BrandLogo::BrandLogo(qreal size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(qRound(size), qRound(size));
    setAccessibleName(QStringLiteral("Cadrel"));
}

// A view box without height counts as square, which avoids a division by zero. The 128 by 128 mark
// gives 1.0.
qreal BrandLogo::aspectRatio() {
    const QRectF box = renderer().viewBoxF();
    return box.height() > 0 ? box.width() / box.height() : 1.0;
}

// The longer side fills the square: size 100 with ratio 2 gives 100 x 50 at (0, 25), with ratio
// 0.5 it gives 50 x 100 at (25, 0).
QRectF BrandLogo::artworkRect(qreal size) {
    const qreal ratio = aspectRatio();
    const QSizeF fitted = ratio >= 1 ? QSizeF(size, size / ratio) : QSizeF(size * ratio, size);
    return {(size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted.width(), fitted.height()};
}

QSize BrandLogo::sizeHint() const {
    return {qRound(m_size), qRound(m_size)};
}

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Vector drawing at the frame's size: smooth at any size, never tinted by the palette.
    renderer().render(&painter, artworkRect(m_size));
}

} // namespace cadrel::app
