#pragma once

#include <QProxyStyle>

namespace cadrel::theme {

// The application's style: the desktop's own, except that in dark appearance check boxes and radio
// buttons are drawn with a readable border and fill. The stock style derives their outline from the
// window colour, which on a dark window leaves them all but invisible. A text field's clear button
// follows the field's colours too.
class IndicatorStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // Wraps the application's current style once; later calls leave it alone.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    static void drawCheckBox(const QStyleOption* option, QPainter* painter);
    static void drawRadioButton(const QStyleOption* option, QPainter* painter);
};

} // namespace cadrel::theme
