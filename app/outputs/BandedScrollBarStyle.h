#pragma once

#include <QProxyStyle>

class QScrollBar;

namespace cadrel::app {

// The application's style for a tall scroll bar, pixel for pixel, at less cost a frame: its groove
// and border, which stay the same while the handle moves, are painted once into a kept image and
// copied from it a band of rows at a time, and the handle and arrows painted over them. Qt's
// raster engine hands a fill of about a hundred rows or more to its thread pool and waits for it: a
// scroll bar dragged through a long text is painted at every step, and its groove and border, each
// as tall as the bar, cost the step more than everything it scrolled in but the text.
class BandedScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Gives `bar` the style (one for all, made on first use). A bar keeps the application's style
    // when that one cannot be made again by its name.
    static void apply(QScrollBar* bar);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    using QProxyStyle::QProxyStyle;
};

} // namespace cadrel::app
