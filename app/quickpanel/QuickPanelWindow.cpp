#include "app/quickpanel/QuickPanelWindow.h"

#include "app/quickpanel/QuickPanelView.h"
#include "theme/HUDBackground.h"
#include "theme/MacDesignTokens.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

namespace {

// Darkens the backdrop and draws the card's hairline outline.
class CardShade : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
        painter.fillPath(shape, theme::MacDesignTokens::shadow());
        painter.setPen(QPen(QColor(255, 255, 255, 31), 0.5));
        painter.drawPath(shape);
    }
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
    m_view->setParent(this);
    m_view->setAutoFillBackground(false);
}

void QuickPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    if (auto* shade = findChild<QWidget*>("cardShade"))
        shade->setGeometry(rect());
    m_view->setGeometry(rect());
    m_background->lower();
    m_view->raise();
}

bool QuickPanelWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate)
        emit lostKeyStatus();
    return QWidget::event(event);
}

} // namespace cadrel::app
