/*
 * Paints a button as a white label centred on a rounded accent rectangle, sized from its text and
 * with the colour looked up again at each paint.
 */
#include "theme/AccentButton.h"

#include "theme/AppColors.h"
#include "theme/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace cadrel::theme {

namespace {
// Shared by sizeHint(), which adds these margins around the label, and paintEvent(), which takes
// them off again to place it.
const QMargins buttonPadding(24, 12, 24, 12);
constexpr qreal cornerRadius = 12;
} // namespace

AccentButton::AccentButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(TextStyles::font(TextStyles::TextStyle::headline));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QColor AccentButton::fillColor() const {
    return AppColors::accentFill().resolve(this);
}

// A label 100 wide and 20 high gives 148 by 44; the fixed size policy makes a layout keep to that.
QSize AccentButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(text()), metrics.height()).grownBy(buttonPadding);
}

void AccentButton::paintEvent(QPaintEvent*) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, fillColor());
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect().marginsRemoved(buttonPadding), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace cadrel::theme
