#pragma once

#include "theme/DynamicColor.h"

#include <QColor>
#include <QLinearGradient>
#include <QPalette>

// The application's own palette: appearance-dependent colours, two gradients and three colours
// derived from the desktop's colours. Stored tokens are built once, on first read, from any thread.
namespace cadrel::theme::AppColors {

DynamicColor dynamic(const QColor& light, const QColor& dark);

const DynamicColor& accent();
// The accent as the fill behind a white label (a primary button, a chosen segment, a selection):
// the accent itself in light; in dark, whose accent is a light tint meant for text and marks on the
// dark window, a deeper shade of it that white text reads on.
const DynamicColor& accentFill();
const DynamicColor& accentBackground();
const DynamicColor& violetBackground();
const DynamicColor& violet();
const DynamicColor& violetBorder();
const DynamicColor& roseBackground();
const DynamicColor& rose();
const DynamicColor& roseBorder();
// The rose as small text (a settings error, the sensitive chip on its rose background): in light a
// deeper rose, as the rose reads at only 3.5:1 on the window and its background; in dark the rose.
const DynamicColor& roseText();
const QLinearGradient& greenGradient();
const DynamicColor& green();
const DynamicColor& amberBackground();
const DynamicColor& amber();
// The amber as small text (a draft badge on its amber background, a pending count): in light a
// deeper amber, as the amber reads at only 3.5:1 on its background and 3.3:1 on the window; in dark
// the amber itself, which reads on every dark surface.
const DynamicColor& amberText();
const QLinearGradient& accentGradient();
// The outline of an unselected chip: faint on light windows, stronger on dark ones, where the
// chip's own fill barely stands out from the window.
const DynamicColor& chipOutline();

// Computed at each read from the given palette, or from the application's.
QColor subtleFill(const QPalette& palette);
QColor faintFill(const QPalette& palette);
QColor windowBackground(const QPalette& palette);
QColor subtleFill();
QColor faintFill();
QColor windowBackground();

} // namespace cadrel::theme::AppColors
