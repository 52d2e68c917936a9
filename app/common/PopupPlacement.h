#pragma once

#include <QPoint>

class QWidget;

namespace cadrel::app::PopupPlacement {

// Moves a popup to `desired` (its top-left corner, in global coordinates), kept on the screen:
// above the anchor (its top edge at `anchorTop`) when it would run off the bottom, and within the
// screen's left and right edges.
void place(QWidget* popup, const QPoint& desired, int anchorTop);

} // namespace cadrel::app::PopupPlacement
