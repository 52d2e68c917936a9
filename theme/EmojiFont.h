#pragma once

#include <QFont>

// Fonts for emoji: drawn in colour, a joined emoji (a person and a computer) as one picture. The
// fallback fontconfig picks for a pictograph the system font lacks is a monochrome font that draws
// a joined emoji as its parts, and the system font itself draws some emoji (✍, ✉, ⚡) in black.
namespace cadrel::theme::EmojiFont {

// The family that draws emoji in colour.
inline constexpr const char* colorFamily = "Noto Color Emoji";

// For text that is an emoji (a collection's icon): the colour family first, then the system font
// for whatever it lacks (a letter chosen as an icon).
QFont forEmoji(int pixelSize);
// For text with emoji among words (a collection's icon before its name): the font itself first,
// then the colour family before any other fallback, so letters and digits keep the font and every
// pictograph the font lacks is drawn in colour.
QFont withColorEmoji(QFont font);

} // namespace cadrel::theme::EmojiFont
