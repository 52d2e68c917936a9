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
// Small text in blue (a note under a field, a tag pill, a selected row, a link): the blue itself in
// light; in dark a lighter blue, as the blue stands barely above 4.5:1 on the dark window and below
// it on the raised surfaces, the blue tint and the selection fill (also both at once: a tag pill in
// a selected row).
const DynamicColor& blueText();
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
