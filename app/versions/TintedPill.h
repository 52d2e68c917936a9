#pragma once

#include "theme/PillLabel.h"

namespace cadrel::app {

// A pill whose colours its owner sets (version badges, LATEST-row deltas, the "Current" label).
class TintedPill : public theme::PillLabel {
    Q_OBJECT

public:
    using theme::PillLabel::PillLabel;

    void setColors(const Colors& colors) {
        m_colors = colors;
        update();
    }
    Colors colors() const override { return m_colors; }

private:
    Colors m_colors;
};

} // namespace cadrel::app
