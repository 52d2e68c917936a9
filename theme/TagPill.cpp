/*
 * Gives PillLabel a small footnote font, padding and rounded corners, and works out its colours
 * from the current palette on each colors() call.
 */
#include "theme/TagPill.h"

#include "theme/AppColors.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

namespace cadrel::theme {

TagPill::TagPill(const QString& tag, QWidget* parent) : PillLabel(tag, parent) {
    setFont(TextStyles::font(TextStyles::TextStyle::footnote));
    setPadding(QMargins(8, 4, 8, 4));
    setCornerRadius(6);
}

PillLabel::Colors TagPill::colors() const {
    return {AppColors::subtleFill(palette()), SystemColors::secondaryLabel(palette()), QColor()};
}

} // namespace cadrel::theme
