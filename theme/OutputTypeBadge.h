#pragma once

#include "core/models/OutputType.h"
#include "theme/PillLabel.h"

namespace cadrel::theme {

// The output type's label on its own background and tint.
class OutputTypeBadge : public PillLabel {
    Q_OBJECT
public:
    explicit OutputTypeBadge(core::OutputType type, bool showLabel = true, QWidget* parent = nullptr);

    core::OutputType type() const { return m_type; }
    void setType(core::OutputType type);
    // Kept for callers; the badge shows its label either way.
    bool showLabel() const { return m_showLabel; }
    void setShowLabel(bool show) { m_showLabel = show; }

    Colors colors() const override;

private:
    core::OutputType m_type;
    bool m_showLabel;
};

} // namespace cadrel::theme
