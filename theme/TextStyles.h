#pragma once

#include <QFont>

// The text styles the views name (caption 2 ... title 3), as fonts at the designed sizes. Lengths
// are logical pixels, so sizes are pixel sizes and scale with the screen like every other length.
namespace cadrel::theme::TextStyles {

enum class TextStyle { caption2, footnote, subheadline, body, headline, title3 };

QFont font(TextStyle style);
// The system font at a size in points of the design, optionally monospaced.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool monospaced = false);

} // namespace cadrel::theme::TextStyles
