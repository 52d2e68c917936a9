#include "theme/KeyHintChip.h"

#include "theme/TextStyles.h"

namespace cadrel::theme {

KeyHintChip::KeyHintChip(const QString& keys, QWidget* parent) : PillLabel(keys, parent) {
    setFont(TextStyles::systemFont(10, QFont::Medium));
    setPadding(QMargins(4, 1, 4, 1));
    setCornerRadius(3);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(keys);
}

PillLabel::Colors KeyHintChip::colors() const {
    // A darker inset, not a lighter one: small white words on a lightened blue read at only 3:1.
    QColor fill(Qt::black);
    fill.setAlphaF(0.2f);
    QColor text(Qt::white);
    text.setAlphaF(isEnabled() ? 0.9f : 0.35f);
    return {fill, text, QColor()};
}

} // namespace cadrel::theme
