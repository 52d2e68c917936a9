#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QString>

// Building blocks of the palette: sRGB colours from components, opacity factors and gradients.
namespace cadrel::theme::ColorMath {

// An sRGB colour from components in 0...1 and an opacity.
QColor rgb(double red, double green, double blue, double opacity = 1.0);
// An sRGB colour from 8-bit components (n/255).
QColor rgb255(int red, int green, int blue);
// The colour with its opacity multiplied by `factor`.
QColor withOpacity(const QColor& color, double factor);
// The colour as a style-sheet value, "rgba(r,g,b,a)".
QString css(const QColor& color);
// The colour `amount` (0...1) of the way from `from` to `to`, component by component.
QColor mixed(const QColor& from, const QColor& to, double amount);

enum class GradientDirection { leadingToTrailing, topLeadingToBottomTrailing };
// A gradient of evenly spaced stops, in unit points of the filled rectangle.
QLinearGradient gradient(const QList<QColor>& stops, GradientDirection direction);

} // namespace cadrel::theme::ColorMath
