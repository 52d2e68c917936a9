#pragma once

#include "theme/DynamicColor.h"

#include <QColor>
#include <QLinearGradient>
#include <QString>

// The design-token set most views draw on. Every token is built once, on first read.
namespace cadrel::theme::MacDesignTokens {

const QColor& blue();
const QColor& indigo();
const QColor& pink();
const QColor& green();
const QColor& teal();
const QColor& orange();
const QColor& yellow();
const QColor& purple();
const QColor& magenta();

const QLinearGradient& brandGradient();
const QLinearGradient& brandGradientHorizontal();

const QColor& blueTint();
const QColor& indigoTint();
const QColor& pinkTint();
const QColor& greenTint();
const QColor& orangeTint();

const DynamicColor& hairline();
const DynamicColor& hairlineSubtle();
const DynamicColor& surface();
const DynamicColor& surfaceRaised();
const DynamicColor& selectionFill();
const DynamicColor& hoverFill();
// Small text in blue (a note under a field, a tag pill, a selected row, a link) reads at 4.5:1 on
// every surface, also over the blue tint, the selection fill and both (a tag pill in a selected
// row). The blue itself falls short of that: it reads at 3.6:1 on white in light, and barely above
// 4.5:1 on the dark window. So in light a deeper blue, in dark a lighter one.
const DynamicColor& blueText();
// The blue as the fill behind a white label (a primary button, a chosen chip): a deeper shade of it,
// as white on the blue itself reads at only 3.6:1.
const QColor& blueFill();
// The orange as the fill behind a white label (a button that settles a conflict): a deeper shade of
// it, as white on the orange itself reads at only 2.1:1.
const QColor& orangeFill();
// Small text in indigo (a variable count, the variables chip on its indigo tint): a deeper indigo in
// light and a lighter one in dark, where the indigo itself falls under 4.5:1 on its tint, the
// selection fill and the dark surfaces.
const DynamicColor& indigoText();
// Small text in pink, orange and green (a "required" mark, a hint, a badge on its tint, a good
// sign): in light a deeper shade of the same hue, as the colours themselves read at only 1.6:1
// (orange, green) to 3.5:1 (pink) on white and less on their tints. In dark orange and green read
// on every surface and tint; pink falls under 4.5:1 on its tint there, so a lighter pink.
const DynamicColor& pinkText();
const DynamicColor& orangeText();
const DynamicColor& greenText();
const QColor& shadow();
const QColor& focusRing();

// Lengths in points.
inline constexpr double cornerRadiusLarge = 12;
inline constexpr double cornerRadiusMedium = 10;
inline constexpr double cornerRadiusSmall = 6;
inline constexpr double rowSpacing = 6;
inline constexpr double contentPadding = 14;
inline constexpr const char* emptyText = "";

} // namespace cadrel::theme::MacDesignTokens
