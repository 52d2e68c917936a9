#pragma once

class QWidget;

namespace cadrel::app {

// Brings a message that has just appeared (a failed save's or request's error) into the visible
// part of the scroll area around it, once the layout has placed it: a message below the fold looks
// like no answer at all. One taller than the view shows its start. Does nothing outside a scroll
// area or when the widget is gone meanwhile.
void scrollIntoView(QWidget* widget);

} // namespace cadrel::app
