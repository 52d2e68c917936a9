#pragma once

#include <QList>
#include <QRect>

namespace cadrel::app {

// Where a toast rests over the view it decorates: centred at the bottom, and moved up past the
// controls it would cover, so a report waiting for its close button never sits on a button the
// user needs (a Run or a Save at the bottom of a pane). Geometry only, in the host's coordinates.
class ToastPlacement {
public:
    // The room kept between the toast and a control.
    static constexpr int gap = 8;

    // The toast of `size` in `host`, `bottomInset` above its bottom edge unless that covers one of
    // `controls`; then just above the controls it covered, and so on while it covers others. When
    // no place free of them is left above, it stays at the bottom.
    static QRect resting(const QRect& host, QSize size, int bottomInset, const QList<QRect>& controls);
};

} // namespace cadrel::app
