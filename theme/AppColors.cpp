/*
 * Supplies the palette in two ways. Colour pairs and gradients are function-local statics, built
 * on the first call and returned by reference, so a reference stays valid until the program's
 * static objects are destroyed. The fills and the window background are computed from a palette at
 * each call and returned by value, so they follow a palette change. Some pairs take a shade from
 * another by calling its function, which builds that one first; such calls must not form a cycle.
 */
#include "theme/AppColors.h"

#include "theme/ColorMath.h"
#include "theme/SystemColors.h"

#include <QGuiApplication>

namespace cadrel::theme::AppColors {

using ColorMath::rgb;
using ColorMath::withOpacity;

DynamicColor dynamic(const QColor& light, const QColor& dark) {
    return DynamicColor(light, dark);
}

const DynamicColor& accent() {
    static const DynamicColor color = dynamic(rgb(0.31, 0.275, 0.898), rgb(0.506, 0.549, 0.973));
    return color;
}

// The light shade is read from accent(), so a change there carries over, while the dark shade is
// set here alone.
const DynamicColor& accentFill() {
    static const DynamicColor color = dynamic(accent().light(), rgb(0.369, 0.361, 0.902));
    return color;
}

const DynamicColor& accentBackground() {
    static const DynamicColor color = dynamic(rgb(0.933, 0.949, 1.0), rgb(0.192, 0.181, 0.506, 0.5));
    return color;
}

const DynamicColor& violetBackground() {
    static const DynamicColor color = dynamic(rgb(0.929, 0.914, 0.996), rgb(0.357, 0.129, 0.714, 0.4));
    return color;
}

const DynamicColor& violet() {
    static const DynamicColor color = dynamic(rgb(0.427, 0.157, 0.851), rgb(0.769, 0.71, 0.992));
    return color;
}

// The dark shade repeats the light numbers of violet() as literals, with 0.5 added; a change to
// violet() has to be copied here by hand.
const DynamicColor& violetBorder() {
    static const DynamicColor color = dynamic(rgb(0.867, 0.839, 0.996), rgb(0.427, 0.157, 0.851, 0.5));
    return color;
}

const DynamicColor& chipOutline() {
    static const DynamicColor color = dynamic(rgb(0, 0, 0, 0.1), rgb(1, 1, 1, 0.24));
    return color;
}

// The dark shade repeats the light numbers of rose(), as roseBorder() does too, so the three need
// changing together.
const DynamicColor& roseBackground() {
    static const DynamicColor color = dynamic(rgb(1.0, 0.898, 0.925), rgb(0.882, 0.239, 0.38, 0.15));
    return color;
}

const DynamicColor& rose() {
    static const DynamicColor color = dynamic(rgb(0.882, 0.239, 0.38), rgb(0.984, 0.447, 0.522));
    return color;
}

const DynamicColor& roseBorder() {
    static const DynamicColor color = dynamic(rgb(0.992, 0.706, 0.749), rgb(0.882, 0.239, 0.38, 0.4));
    return color;
}

// The light shade is rose() at about four fifths: its 0.882, 0.239, 0.38 are roughly 225, 61, 97
// out of 255, which scale to 180, 49, 78.
const DynamicColor& roseText() {
    static const DynamicColor color = dynamic(ColorMath::rgb255(180, 49, 78), rose().dark());
    return color;
}

const QLinearGradient& greenGradient() {
    static const QLinearGradient gradient =
        ColorMath::gradient({rgb(0.063, 0.725, 0.506), rgb(0.078, 0.635, 0.529)},
                            ColorMath::GradientDirection::leadingToTrailing);
    return gradient;
}

const DynamicColor& green() {
    static const DynamicColor color = dynamic(rgb(0.02, 0.533, 0.38), rgb(0.204, 0.827, 0.6));
    return color;
}

const DynamicColor& amberBackground() {
    static const DynamicColor color = dynamic(rgb(1.0, 0.95, 0.88), rgb(0.45, 0.35, 0.08, 0.4));
    return color;
}

const DynamicColor& amber() {
    static const DynamicColor color = dynamic(rgb(0.71, 0.45, 0.02), rgb(0.99, 0.82, 0.35));
    return color;
}

// The light shade scales amber() to about three quarters: roughly 181, 115, 5 out of 255 become
// 134, 85, 4.
const DynamicColor& amberText() {
    static const DynamicColor color = dynamic(ColorMath::rgb255(134, 85, 4), amber().dark());
    return color;
}

const QLinearGradient& accentGradient() {
    static const QLinearGradient gradient = ColorMath::gradient(
        {rgb(0.388, 0.4, 0.945), rgb(0.545, 0.361, 0.945)}, ColorMath::GradientDirection::leadingToTrailing);
    return gradient;
}

static QColor quaternaryFill(const QPalette& palette, double opacity) {
    return withOpacity(SystemColors::quaternaryLabel(palette), opacity);
}

QColor subtleFill(const QPalette& palette) {
    return quaternaryFill(palette, 0.5);
}
QColor faintFill(const QPalette& palette) {
    return quaternaryFill(palette, 0.3);
}
QColor windowBackground(const QPalette& palette) {
    return SystemColors::windowBackground(palette);
}

// These overloads read the application's palette; a widget with a palette of its own needs the
// overloads above to match its surroundings.
QColor subtleFill() {
    return subtleFill(QGuiApplication::palette());
}
QColor faintFill() {
    return faintFill(QGuiApplication::palette());
}
QColor windowBackground() {
    return windowBackground(QGuiApplication::palette());
}

} // namespace cadrel::theme::AppColors
