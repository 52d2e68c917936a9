/*
 * Decides on each resize and layout request whether the vertical bar may appear, before the base
 * class handles the event.
 */
#include "app/library/EmptyStateScroll.h"

#include <QEvent>

namespace cadrel::app {

EmptyStateScroll::EmptyStateScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A state laid out again (its content changed) is measured again.
bool EmptyStateScroll::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        chooseBar();
    return QScrollArea::event(event);
}

void EmptyStateScroll::resizeEvent(QResizeEvent* event) {
    chooseBar();
    QScrollArea::resizeEvent(event);
}

void EmptyStateScroll::chooseBar() {
    const QWidget* state = widget();
    if (!state)
        return;
    const QRect room = contentsRect();
    // contentsRect() still includes the bar's width, so a visible bar does not affect the
    // measurement. A state 400 high in a room of 380 gets the bar; one without height-for-width
    // counts as fitting.
    const bool fits = !state->hasHeightForWidth() || state->heightForWidth(room.width()) <= room.height();
    const Qt::ScrollBarPolicy policy = fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

} // namespace cadrel::app
