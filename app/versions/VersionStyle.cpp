/*
 * Supplies the colours, box painting and label set-up shared by the version widgets. The label
 * colours come from the widget's palette, while the red follows its appearance, so both are worked
 * out at each call and nothing is cached here. The gray and the red get their opacity through the
 * same scaling helper.
 */
#include "app/versions/VersionStyle.h"

#include "theme/Appearance.h"
#include "theme/SystemColors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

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
    // Scales the alpha the colour already has instead of replacing it: 0.5 at opacity 0.5 gives
    // 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& outline, qreal outlineWidth) {
    const bool stroked = outline.isValid() && outlineWidth > 0;
    // A stroke is centred on its path, so half its width would fall outside rect; a width of 2
    // moves each side in by 1.
    const qreal inset = stroked ? outlineWidth / 2 : 0;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid())
        painter.fillPath(path, fill);
    if (stroked)
        painter.strokePath(path, QPen(outline, outlineWidth));
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void setTextColor(QWidget* label, const QColor& color) {
    // Changes one role in a copy, so the label's other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace cadrel::app::VersionStyle
