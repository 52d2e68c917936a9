#pragma once

#include "theme/Appearance.h"

#include <QColor>
#include <QPalette>

// The desktop's standard colours that the views draw with beside the application's own palette.
// Label tiers derive from the palette's window text, so they follow whatever palette is in force.
namespace cadrel::theme::SystemColors {

QColor label(const QPalette& palette);
QColor secondaryLabel(const QPalette& palette);
QColor tertiaryLabel(const QPalette& palette);
QColor quaternaryLabel(const QPalette& palette);
QColor windowBackground(const QPalette& palette);
// The outline and fill of a check box or radio button: the outline stands clear of the window.
QColor controlBorder(const QPalette& palette);
QColor controlFill(const QPalette& palette);
QColor red(Appearance appearance);
// The red as the fill behind a white label (a destructive button): a deeper red, as white on the red
// itself reads at only 3.4:1 to 3.5:1.
QColor redFill(Appearance appearance);
// The red as small text (an error under a field, a failed step, a shrunk version's count on its red
// tint): a deeper red in light, where the red itself reads at only 3.5:1 on white and 3:1 on the
// window; a lighter one in dark, where it falls under 4.5:1 on the lighter dark surfaces and its tint.
QColor redText(Appearance appearance);

// The palettes installed when the appearance is forced (or the desktop asks for a scheme).
QPalette lightPalette();
QPalette darkPalette();
QPalette palette(Appearance appearance);

} // namespace cadrel::theme::SystemColors
