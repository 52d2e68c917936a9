#pragma once

class QPalette;
class QWidget;

namespace cadrel::theme {

// The appearance a view is drawn for. Appearance-dependent colours pick their variant from it.
enum class Appearance { light, dark };

// A palette is dark when its window colour is; a widget is drawn for its own palette's appearance,
// so a palette change (light/dark switch) redraws it with the other variants.
Appearance appearanceOf(const QPalette& palette);
Appearance appearanceOf(const QWidget* widget);

} // namespace cadrel::theme
