#pragma once

#include "theme/PillLabel.h"

namespace cadrel::theme {

// A {{variable}} placeholder drawn as a violet chip.
class VariableChip : public PillLabel {
    Q_OBJECT
public:
    // `name` without braces.
    explicit VariableChip(const QString& name, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    Colors colors() const override;

private:
    QString m_name;
};

} // namespace cadrel::theme
