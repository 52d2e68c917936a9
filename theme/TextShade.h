#pragma once

#include <QColor>

class QWidget;

namespace cadrel::theme {

// Small text or a mark in an accent colour (a filter chip's words, a button's tinted icon) reads at
// 4.5:1 only in the colour's text shade, on the surfaces and on the colour's own tint, in light and
// dark. The yellow has no text shade of its own and takes the amber's, the nearest hue; a colour
// without one (the teal) writes in the label colour.
class TextShade {
public:
    // The shade of `colour` for the appearance `widget` is drawn in.
    static QColor of(const QColor& colour, const QWidget* widget);
};

} // namespace cadrel::theme
