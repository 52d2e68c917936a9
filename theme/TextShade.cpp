#include "theme/TextShade.h"

#include "theme/AppColors.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include <QWidget>

namespace cadrel::theme {

QColor TextShade::of(const QColor& colour, const QWidget* widget) {
    namespace T = MacDesignTokens;
    if (colour == T::blue())
        return T::blueText().resolve(widget);
    if (colour == T::indigo())
        return T::indigoText().resolve(widget);
    if (colour == T::pink())
        return T::pinkText().resolve(widget);
    if (colour == T::orange())
        return T::orangeText().resolve(widget);
    if (colour == T::green())
        return T::greenText().resolve(widget);
    if (colour == T::yellow())
        return AppColors::amberText().resolve(widget);
    return SystemColors::label(widget->palette());
}

} // namespace cadrel::theme
