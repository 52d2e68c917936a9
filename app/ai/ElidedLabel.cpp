/*
 * Paints the label's text cut to the width it has at that moment, so no shortened copy is ever
 * stored.
 */
#include "app/ai/ElidedLabel.h"

#include "app/common/PlainToolTip.h"

#include <QPainter>

namespace cadrel::app {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setToolTip(plainToolTip(text));
}

QSize ElidedLabel::minimumSizeHint() const {
    // One ellipsis wide, so a layout can squeeze the label that far; the height stays QLabel's
    // own.
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

} // namespace cadrel::app
