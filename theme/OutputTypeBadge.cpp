/*
 * Keeps a pill's text and colours in step with one output type: the label is pushed into the base
 * class, while the colours are looked up from m_type at each colors() call.
 */
#include "theme/OutputTypeBadge.h"

#include "theme/CadrelCoreOutputTypeMacBridge.h"
#include "theme/TextStyles.h"

namespace cadrel::theme {

OutputTypeBadge::OutputTypeBadge(core::OutputType type, bool showLabel, QWidget* parent)
    : PillLabel(core::OutputTypes::label(type), parent), m_type(type), m_showLabel(showLabel) {
    QFont font = TextStyles::font(TextStyles::TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setPadding(QMargins(8, 4, 8, 4));
    setCornerRadius(6);
}

void OutputTypeBadge::setType(core::OutputType type) {
    m_type = type;
    setText(core::OutputTypes::label(type));
    // The colours depend on m_type too, so a repaint is requested apart from the text change.
    update();
}

PillLabel::Colors OutputTypeBadge::colors() const {
    return {CadrelCoreOutputTypeMacBridge::backgroundColor(m_type).resolve(this),
            CadrelCoreOutputTypeMacBridge::tintColor(m_type).resolve(this), QColor()};
}

} // namespace cadrel::theme
