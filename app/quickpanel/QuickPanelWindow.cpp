/*
 * Stacks three children that each fill the frameless window: the backdrop at the bottom, a shade
 * with the card's outline above it, and the view on top. A resize gives all three the same
 * rectangle and restores that order. Losing activation is passed on as a signal, which leaves it
 * to the listener what happens to the panel.
 */
#include "app/quickpanel/QuickPanelWindow.h"

#include "app/quickpanel/QuickPanelView.h"
#include "theme/HUDBackground.h"
#include "theme/MacDesignTokens.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace cadrel::app {

namespace {

// Darkens the backdrop and draws the card's hairline outline. Drawn once per size: the card is
// repainted under every keystroke, and then only the part that changed is copied.
class CardShade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // The cached picture is tied to both pixel size and ratio, so moving to a screen of
        // another scale redraws it. A card of 600 by 400 at ratio 1.5 needs 900 by 600 pixels.
        if (m_shade.size() != pixels || m_shade.devicePixelRatio() != ratio) {
            m_shade = QPixmap(pixels);
            m_shade.setDevicePixelRatio(ratio);
            m_shade.fill(Qt::transparent);
            QPainter shade(&m_shade);
            shade.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            // The inset is half the width of the 0.5 pen, which keeps the whole stroke inside the
            // widget instead of cutting its outer half off at the edge.
            shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
            shade.fillPath(shape, theme::MacDesignTokens::shadow());
            shade.setPen(QPen(QColor(255, 255, 255, 31), 0.5));
            shade.drawPath(shape);
        }
        QPainter painter(this);
        const QRect area = event->rect();
        // The target is in logical units but the source is in the pixmap's own pixels: at ratio 2,
        // an area at (10, 20) of 30 by 40 is copied from (20, 40), 60 by 80.
        painter.drawPixmap(area, m_shade,
                           QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
    }

private:
    QPixmap m_shade;
};

} // namespace

QuickPanelWindow::QuickPanelWindow(QuickPanelView* view, bool translucent, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_view(view),
      m_background(new theme::HUDBackground(theme::HUDBackground::Material::hudWindow,
                                            theme::HUDBackground::BlendingMode::behindWindow,
                                            theme::HUDBackground::State::active, this)) {
    setObjectName("QuickPanelWindow");
    setWindowTitle("Quick Panel");
    if (translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    m_background->setTranslucent(translucent);
    auto* shade = new CardShade(this);
    shade->setObjectName("cardShade");
    shade->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Reparenting hands the view to the window, which from then on deletes it along with its other
    // children.
    m_view->setParent(this);
    m_view->setAutoFillBackground(false);
}

void QuickPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    // The shade's class is local to this file, so it is found by the object name given in the
    // constructor; the two strings must match.
    if (auto* shade = findChild<QWidget*>("cardShade"))
        shade->setGeometry(rect());
    m_view->setGeometry(rect());
    m_background->lower();
    m_view->raise();
}

bool QuickPanelWindow::event(QEvent* event) {
    // Directly connected listeners run before the base class handles the event, so they must not
    // delete the window on the spot.
    if (event->type() == QEvent::WindowDeactivate)
        emit lostKeyStatus();
    return QWidget::event(event);
}

} // namespace cadrel::app
