#pragma once

#include <QRect>

class QWidget;

namespace cadrel::app::WindowPlacement {

// Where a new window of `frame` size goes: centred over `anchor` (the frame of the window it was
// opened from), then moved (and if need be shrunk) so all of it lies inside `available`, the
// usable area of the anchor's screen.
QRect placed(QSize frame, const QRect& anchor, const QRect& available);

// Sizes and moves `window` (not yet shown) over the application's main window, or the active one,
// wholly on that window's screen. Without any such window it goes to the primary screen's centre.
void placeOverMainWindow(QWidget* window);

} // namespace cadrel::app::WindowPlacement
