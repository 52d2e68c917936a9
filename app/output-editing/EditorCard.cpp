/*
 * Paints a rounded card and then strokes a translucent indigo outline over the same rectangle.
 */
#include "app/output-editing/EditorCard.h"

#include "app/outputs/OutputCardPainter.h"
#include "theme/MacDesignTokens.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel::app {

namespace {
constexpr qreal kRadius = 10;
}

EditorCard::EditorCard(QWidget* parent) : QWidget(parent) {}

void EditorCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The half-pixel inset centres the 1-pixel outline on whole pixels: a width of 200 runs from
    // 0.5 to 199.5.
    const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    OutputCardPainter::paintCard(painter, this, rect, kRadius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OutputCardPainter::withAlpha(theme::MacDesignTokens::indigo(), 0.45), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, kRadius, kRadius);
}

} // namespace cadrel::app
