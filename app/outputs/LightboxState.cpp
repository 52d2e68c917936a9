/*
 * Steps an optional index through a list of images and words its position; while nothing valid is
 * open, stepping leaves the index alone.
 */
#include "app/outputs/LightboxState.h"

#include <algorithm>

namespace cadrel::app {

void LightboxState::previous() {
    if (isOpen())
        m_index = std::max(0, *m_index - 1);
}

void LightboxState::next() {
    if (isOpen())
        m_index = std::min(m_count - 1, *m_index + 1);
}

QString LightboxState::counterText() const {
    if (!isOpen() || m_count < 2)
        return {};
    return QStringLiteral("%1 / %2").arg(*m_index + 1).arg(m_count);
}

} // namespace cadrel::app
