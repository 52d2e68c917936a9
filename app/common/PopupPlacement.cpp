/*
 * Fits a popup by its current size, so it must be sized before the call; a point on no screen is
 * used unadjusted.
 */
#include "app/common/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace cadrel::app::PopupPlacement {

void place(QWidget* popup, const QPoint& desired, int anchorTop) {
    QPoint at = desired;
    if (const QScreen* screen = QGuiApplication::screenAt(desired)) {
        const QRect area = screen->availableGeometry();
        if (at.y() + popup->height() > area.bottom())
            at.setY(anchorTop - popup->height());
        // The inner max keeps clamp's bounds in order for a popup wider than the screen, which
        // then starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
        at.setY(std::max(at.y(), area.top()));
    }
    popup->move(at);
}

} // namespace cadrel::app::PopupPlacement
