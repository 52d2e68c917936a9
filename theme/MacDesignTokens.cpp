/*
 * Defines the accessors behind the shared colours, gradients and light/dark pairs. Two macros
 * stamp out functions that each hold one function-local static and return it by const reference;
 * the gradients follow the same pattern by hand. A value is made on the first call, so one
 * accessor can call another, as the gradients do, whatever the order of static initialisation.
 * Component functions feed several tokens at once.
 */
#include "theme/MacDesignTokens.h"

#include "theme/AppColors.h"
#include "theme/ColorMath.h"

namespace cadrel::theme::MacDesignTokens {

using ColorMath::rgb255;
using ColorMath::withOpacity;

// Tints and selection fills rebuild their base from these components rather than the stored token.
static QColor blueComponents() {
    // A change here moves blue, blueTint and both sides of selectionFill; blueFill and blueText
    // have numbers of their own and must be matched by hand.
    return rgb255(10, 132, 255);
}
static QColor indigoComponents() {
    return rgb255(94, 92, 230);
}
static QColor pinkComponents() {
    return rgb255(255, 55, 95);
}
static QColor greenComponents() {
    return rgb255(48, 209, 88);
}
static QColor orangeComponents() {
    // Also the dark side of orangeText, as the green is for greenText, so a change here alters
    // small text in dark too.
    return rgb255(255, 159, 10);
}

// The static is initialised once even when threads race to the first call. Commas in `expr` are
// fine inside parentheses, but a bare braced list would split into extra macro arguments.
#define CADREL_STORED_COLOR(name, expr)                                                                      \
    const QColor& name() {                                                                                   \
        static const QColor color = (expr);                                                                  \
        return color;                                                                                        \
    }

CADREL_STORED_COLOR(blue, blueComponents())
CADREL_STORED_COLOR(indigo, indigoComponents())
CADREL_STORED_COLOR(pink, pinkComponents())
CADREL_STORED_COLOR(green, greenComponents())
CADREL_STORED_COLOR(teal, rgb255(99, 230, 226))
CADREL_STORED_COLOR(orange, orangeComponents())
CADREL_STORED_COLOR(yellow, rgb255(255, 214, 10))
CADREL_STORED_COLOR(purple, rgb255(168, 85, 247))
CADREL_STORED_COLOR(magenta, rgb255(236, 72, 153))

CADREL_STORED_COLOR(blueFill, rgb255(0, 112, 224))
CADREL_STORED_COLOR(orangeFill, rgb255(166, 104, 7))

CADREL_STORED_COLOR(blueTint, withOpacity(blueComponents(), 0.14))
CADREL_STORED_COLOR(indigoTint, withOpacity(indigoComponents(), 0.14))
CADREL_STORED_COLOR(pinkTint, withOpacity(pinkComponents(), 0.14))
CADREL_STORED_COLOR(greenTint, withOpacity(greenComponents(), 0.16))
CADREL_STORED_COLOR(orangeTint, withOpacity(orangeComponents(), 0.18))

CADREL_STORED_COLOR(shadow, withOpacity(Qt::black, 0.3))
CADREL_STORED_COLOR(focusRing, withOpacity(indigoComponents(), 0.32))

#undef CADREL_STORED_COLOR

const QLinearGradient& brandGradient() {
    // Callers share this one object, so one that needs other end points has to copy it first.
    static const QLinearGradient gradient =
        ColorMath::gradient({purple(), magenta()}, ColorMath::GradientDirection::topLeadingToBottomTrailing);
    return gradient;
}

const QLinearGradient& brandGradientHorizontal() {
    static const QLinearGradient gradient =
        ColorMath::gradient({purple(), magenta()}, ColorMath::GradientDirection::leadingToTrailing);
    return gradient;
}

// Stores the pair rather than a resolved colour, so a token kept for the whole run still offers
// both appearances.
#define CADREL_STORED_DYNAMIC(name, light, dark)                                                             \
    const DynamicColor& name() {                                                                             \
        static const DynamicColor color = AppColors::dynamic((light), (dark));                               \
        return color;                                                                                        \
    }

// Translucent black or white lets the line shade whatever surface lies below it.
CADREL_STORED_DYNAMIC(hairline, withOpacity(Qt::black, 0.08), withOpacity(Qt::white, 0.07))
CADREL_STORED_DYNAMIC(hairlineSubtle, withOpacity(Qt::black, 0.06), withOpacity(Qt::white, 0.05))
CADREL_STORED_DYNAMIC(surface, QColor(255, 255, 255), rgb255(31, 31, 33))
CADREL_STORED_DYNAMIC(surfaceRaised, rgb255(251, 251, 253), rgb255(35, 35, 37))
CADREL_STORED_DYNAMIC(selectionFill, withOpacity(blueComponents(), 0.16), withOpacity(blueComponents(), 0.24))
CADREL_STORED_DYNAMIC(hoverFill, withOpacity(Qt::black, 0.045), withOpacity(Qt::white, 0.06))
CADREL_STORED_DYNAMIC(blueText, rgb255(0, 86, 172), rgb255(120, 185, 255))
CADREL_STORED_DYNAMIC(indigoText, rgb255(66, 64, 209), rgb255(158, 157, 240))
CADREL_STORED_DYNAMIC(pinkText, rgb255(162, 35, 61), rgb255(255, 102, 134))
CADREL_STORED_DYNAMIC(orangeText, rgb255(138, 86, 5), orangeComponents())
CADREL_STORED_DYNAMIC(greenText, rgb255(23, 102, 43), greenComponents())

#undef CADREL_STORED_DYNAMIC

} // namespace cadrel::theme::MacDesignTokens
