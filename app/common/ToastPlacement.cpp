/*
 * Starts from the centred bottom position and lifts the rectangle above the controls it overlaps
 * until it is clear or would pass the host's top.
 */
#include "app/common/ToastPlacement.h"

#include <optional>

namespace cadrel::app {

QRect ToastPlacement::resting(const QRect& host, QSize size, int bottomInset, const QList<QRect>& controls) {
    const QRect bottom(QPoint(host.left() + (host.width() - size.width()) / 2,
                              host.top() + host.height() - bottomInset - size.height()),
                       size);
    QRect rect = bottom;
    for (;;) {
        std::optional<int> highestTop;
        for (const QRect& control : controls) {
            if (control.isEmpty() || !control.adjusted(-gap, -gap, gap, gap).intersects(rect))
                continue;
            // Clearing the highest covered control clears the others too: with its top at 500 the
            // toast's last row becomes 491, just above the padded edge at 492.
            if (!highestTop || control.top() < *highestTop)
                highestTop = control.top();
        }
        if (!highestTop)
            return rect;
        // Each step moves the toast up, so the search ends.
        rect.moveBottom(*highestTop - gap - 1);
        if (rect.top() < host.top())
            return bottom;
    }
}

} // namespace cadrel::app
