#pragma once

#include "theme/PillLabel.h"

namespace cadrel::theme {

// The key that presses a filled accent button, drawn inside the button's label as a small chip:
// white words on a darker inset of the fill, the words fading with the button when it is disabled.
// Clicks go through to the button.
class KeyHintChip : public PillLabel {
    Q_OBJECT
public:
    explicit KeyHintChip(const QString& keys, QWidget* parent = nullptr);

    Colors colors() const override;
};

} // namespace cadrel::theme
