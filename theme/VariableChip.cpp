/*
 * Draws a name in double braces as a pill: "city" shows as {{city}}, while m_name keeps the bare
 * name.
 */
#include "theme/VariableChip.h"

#include "theme/AppColors.h"
#include "theme/TextStyles.h"

namespace cadrel::theme {

VariableChip::VariableChip(const QString& name, QWidget* parent)
    : PillLabel(QStringLiteral("{{") + name + QStringLiteral("}}"), parent), m_name(name) {
    setFont(TextStyles::systemFont(13, QFont::Normal, true));
    setPadding(QMargins(8, 4, 8, 4));
    setCornerRadius(6);
}

// Resolved against this widget on each call, so no colour is stored here.
PillLabel::Colors VariableChip::colors() const {
    return {AppColors::violetBackground().resolve(this), AppColors::violet().resolve(this),
            AppColors::violetBorder().resolve(this)};
}

} // namespace cadrel::theme
