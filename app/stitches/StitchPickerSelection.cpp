/*
 * Holds the choice as one ordered list, from which place and badge are worked out on request, with
 * the included set taking precedence.
 */
#include "app/stitches/StitchPickerSelection.h"

namespace cadrel::app {

std::optional<qsizetype> StitchPickerSelection::position(qint64 id) const {
    const qsizetype at = m_order.indexOf(id);
    return at < 0 ? std::nullopt : std::optional<qsizetype>(at);
}

void StitchPickerSelection::toggle(qint64 id) {
    if (isIncluded(id))
        return;
    // From 5, 7, 9, toggling 7 leaves 5, 9; toggling it again puts it last.
    if (const qsizetype at = m_order.indexOf(id); at >= 0)
        m_order.removeAt(at);
    else
        m_order.append(id);
}

StitchPickerSelection::Badge StitchPickerSelection::badge(qint64 id) const {
    if (isIncluded(id))
        return Badge::included;
    return position(id) ? Badge::numbered : Badge::none;
}

} // namespace cadrel::app
