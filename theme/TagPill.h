#pragma once

#include "theme/PillLabel.h"

namespace cadrel::theme {

// A tag as written (no "#" added), in secondary text on the subtle fill.
class TagPill : public PillLabel {
    Q_OBJECT
public:
    explicit TagPill(const QString& tag, QWidget* parent = nullptr);

    QString tag() const { return text(); }
    Colors colors() const override;
};

} // namespace cadrel::theme
