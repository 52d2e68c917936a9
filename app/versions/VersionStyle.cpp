#include "app/versions/VersionStyle.h"

#include "theme/Appearance.h"
#include "theme/SystemColors.h"

#include <QLabel>

namespace cadrel::app::VersionStyle {

QColor gray(qreal opacity) {
    return withAlpha(QColor(142, 142, 147), opacity);
}

QColor secondary(const QWidget* widget) {
    return theme::SystemColors::secondaryLabel(widget->palette());
}

QColor tertiary(const QWidget* widget) {
    return theme::SystemColors::tertiaryLabel(widget->palette());
}

QColor red(const QWidget* widget, qreal opacity) {
    return withAlpha(theme::SystemColors::red(theme::appearanceOf(widget)), opacity);
}

QColor withAlpha(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace cadrel::app::VersionStyle
