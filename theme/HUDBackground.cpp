/*
 * Paints a rounded, tinted backdrop from a cached pixmap. The setters only store a value and ask
 * for a repaint; fillColor() works out the colour from the current settings, and paintEvent()
 * compares it with the cached one to decide whether the shape must be redrawn.
 */
#include "theme/HUDBackground.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::theme {

HUDBackground::HUDBackground(Material material, BlendingMode blendingMode, State state, QWidget* parent)
    : QWidget(parent), m_material(material), m_blendingMode(blendingMode), m_state(state) {
    // Clicks pass through to whatever lies beneath the backdrop.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HUDBackground::setMaterial(Material material) {
    m_material = material;
    update();
}

void HUDBackground::setBlendingMode(BlendingMode mode) {
    m_blendingMode = mode;
    update();
}

void HUDBackground::setState(State state) {
    m_state = state;
    update();
}

void HUDBackground::setTranslucent(bool translucent) {
    m_translucent = translucent;
    update();
}

void HUDBackground::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

QColor HUDBackground::fillColor() const {
    QColor color;
    switch (m_material) {
    case Material::hudWindow:
        color = QColor::fromRgbF(0.11f, 0.11f, 0.12f);
        break;
    case Material::popover:
        color = QColor::fromRgbF(0.16f, 0.16f, 0.17f);
        break;
    case Material::sidebar:
        color = QColor::fromRgbF(0.19f, 0.19f, 0.20f);
        break;
    }
    // Only followsWindowActiveState looks at the window; active and inactive hold whatever the
    // window does. The dimmed look is a slightly lighter colour, not a darker one.
    const bool dimmed = m_state == State::inactive || (m_state == State::followsWindowActiveState &&
                                                       window() && !window()->isActiveWindow());
    if (dimmed)
        color = color.lighter(115);
    // Within the window there is nothing behind to show through.
    if (m_translucent && m_blendingMode == BlendingMode::behindWindow)
        color.setAlphaF(0.82f);
    return color;
}

void HUDBackground::paintEvent(QPaintEvent* event) {
    const QColor color = fillColor();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The cache holds as long as pixel size, ratio, colour and radius all match. Anything new that
    // alters the shape has to join this test, or the old picture stays on screen.
    if (m_shape.size() != pixels || m_shape.devicePixelRatio() != ratio || m_shapeColor != color ||
        m_shapeRadius != m_cornerRadius) {
        m_shape = QPixmap(pixels);
        m_shape.setDevicePixelRatio(ratio);
        m_shape.fill(Qt::transparent);
        // This painter works in logical coordinates because the pixmap carries the ratio, and it
        // ends with the block, before the pixmap is drawn from.
        QPainter shape(&m_shape);
        shape.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        shape.fillPath(path, color);
        m_shapeColor = color;
        m_shapeRadius = m_cornerRadius;
    }
    QPainter painter(this);
    const QRect area = event->rect();
    // The source rectangle is in the pixmap's own pixels: at a ratio of 1.5, an area starting at
    // (10, 20) is read from (15, 30).
    painter.drawPixmap(area, m_shape, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void HUDBackground::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && m_state == State::followsWindowActiveState)
        update();
    QWidget::changeEvent(event);
}

} // namespace cadrel::theme
