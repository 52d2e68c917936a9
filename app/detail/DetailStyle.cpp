/*
 * Turns theme colours, fonts and symbols into the style strings, labels and icons that the detail
 * view's widgets use. chip() builds on css(), and the colour and appearance queries read the
 * widget passed in at each call, so nothing is cached here.
 */
#include "app/detail/DetailStyle.h"

#include "theme/Appearance.h"
#include "theme/ColorMath.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace cadrel::app::DetailStyle {

QString css(const QColor& color, double alpha) {
    return theme::ColorMath::css(theme::ColorMath::withOpacity(color, alpha));
}

QString chip(const QColor& text, const QColor& fill, int radius, const QString& padding,
             const QColor& border) {
    // With radius 4, padding "1px 5px" and no border the string ends in
    // "border-radius:4px;padding:1px 5px;border:none;". A default-built QColor is invalid, which
    // is how a missing border is told.
    QString style = QStringLiteral("color:%1;background:%2;border-radius:%3px;padding:%4;")
                        .arg(css(text), css(fill))
                        .arg(radius)
                        .arg(padding);
    style += border.isValid() ? QStringLiteral("border:1px solid %1;").arg(css(border))
                              : QStringLiteral("border:none;");
    return style;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format is set before the text, so the label does not first test the text for markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QFont font(int pixelSize, QFont::Weight weight, bool monospaced) {
    return theme::TextStyles::systemFont(pixelSize, weight, monospaced);
}

void setSheet(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

QIcon symbol(const QString& name, const QColor& color, int size) {
    const QIcon themed = theme::SymbolImage::icon(name);
    if (!themed.isNull())
        return QIcon(theme::SymbolImage::tinted(themed, size, color));
    // No icon in the theme: a dot in the colour, so the control is never blank.
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it is cleared before the dot is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    // For size 10 the dot is 4 wide and starts at 3, which centres it.
    painter.drawEllipse(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
    return QIcon(pixmap);
}

QColor secondary(const QWidget* widget) {
    return theme::SystemColors::secondaryLabel(widget->palette());
}

QColor tertiary(const QWidget* widget) {
    return theme::SystemColors::tertiaryLabel(widget->palette());
}

bool isDark(const QWidget* widget) {
    return theme::appearanceOf(widget) == theme::Appearance::dark;
}

} // namespace cadrel::app::DetailStyle
