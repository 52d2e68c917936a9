/*
 * Paints a divider one unit high across the width its layout gives it, resolving the colour anew
 * at each paint.
 */
#include "theme/Hairline.h"

#include "theme/MacDesignTokens.h"

#include <QPainter>

namespace cadrel::theme {

Hairline::Hairline(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), MacDesignTokens::hairline().resolve(this));
}

} // namespace cadrel::theme
