/*
 * Paints a rounded tile with two crossed links in white, filled with a gradient or, when active,
 * with plain indigo. setActive stores the state and schedules a repaint.
 */
#include "app/stitches/StitchIconTile.h"

#include "theme/MacDesignTokens.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

StitchIconTile::StitchIconTile(int size, int radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
    setFixedSize(size, size);
}

void StitchIconTile::setActive(bool active) {
    m_active = active;
    update();
}

void StitchIconTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath tile;
    tile.addRoundedRect(r, m_radius, m_radius);
    if (m_active) {
        p.fillPath(tile, theme::MacDesignTokens::indigo());
    } else {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor::fromRgbF(0.6588f, 0.3333f, 0.9686f));
        g.setColorAt(1, QColor::fromRgbF(0.9255f, 0.2824f, 0.6f));
        p.fillPath(tile, g);
    }
    // Two interlocking links, drawn so the mark needs no icon theme.
    const qreal s = r.width() * 0.42;
    // At size 48, s is about 20.2, w 12.5 and h 6.9. The links run from -0.85w to 0.15w and from
    // -0.15w to 0.85w, so they overlap by 0.3w and stay centred on the origin.
    const qreal w = s * 0.62;
    const qreal h = s * 0.34;
    p.translate(r.center());
    p.rotate(-45);
    p.setPen(QPen(Qt::white, qMax<qreal>(1.5, r.width() / 18.0)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-w * 0.85, -h / 2, w, h), h / 2, h / 2);
    p.drawRoundedRect(QRectF(-w * 0.15, -h / 2, w, h), h / 2, h / 2);
}

} // namespace cadrel::app
