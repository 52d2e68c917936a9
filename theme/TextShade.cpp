/*
 * Finds the text shade of an accent colour by comparing it with a short table, then resolves the
 * match for the widget.
 */
#include "theme/TextShade.h"

#include "theme/AppColors.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QWidget>

#include <utility>

namespace cadrel::theme {

QColor TextShade::of(const QColor& colour, const QWidget* widget) {
    namespace T = MacDesignTokens;
    const std::pair<const QColor&, const DynamicColor&> shades[] = {
        {T::blue(), T::blueText()},     {T::indigo(), T::indigoText()}, {T::pink(), T::pinkText()},
        {T::orange(), T::orangeText()}, {T::green(), T::greenText()},   {T::yellow(), AppColors::amberText()},
    };
    for (const auto& [accent, shade] : shades) {
        // Equality includes alpha, so a half-transparent blue matches no row and gets the label
        // colour.
        if (colour == accent)
            return shade.resolve(widget);
    }
    return SystemColors::label(widget->palette());
}

} // namespace cadrel::theme
