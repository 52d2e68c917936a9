/*
 * Overrides how check boxes, radio buttons and a few standard icons are drawn, and leaves the rest
 * to the proxied style. drawPrimitive() picks its own drawing by the appearance of the option's
 * palette, so the choice is made per control at each paint. Both drawing methods get their colours
 * from colorsFor() and their outline from indicatorRect().
 */
#include "theme/IndicatorStyle.h"

#include "theme/Appearance.h"
#include "theme/ClearButtonIconEngine.h"
#include "theme/DeferredIconEngine.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>

namespace cadrel::theme {

namespace {

struct IndicatorColors {
    QColor border, fill, mark;
};

// The steps build on each other: the checked or partly checked look comes first, then pressing
// lightens whichever fill was chosen, and keyboard focus replaces the border last. A checked but
// disabled control keeps the plain fill, with its mark in the text colour.
IndicatorColors colorsFor(const QStyleOption* option) {
    const QPalette& palette = option->palette;
    const bool on = option->state & (QStyle::State_On | QStyle::State_NoChange);
    const bool enabled = option->state & QStyle::State_Enabled;
    IndicatorColors colors{SystemColors::controlBorder(palette), SystemColors::controlFill(palette),
                           palette.color(QPalette::Text)};
    if (on && enabled) {
        colors.fill = palette.color(QPalette::Highlight);
        colors.border = colors.fill;
        colors.mark = palette.color(QPalette::HighlightedText);
    }
    if (option->state & QStyle::State_Sunken)
        colors.fill = colors.fill.lighter(125);
    if (option->state & QStyle::State_HasFocus && option->state & QStyle::State_KeyboardFocusChange)
        colors.border = palette.color(QPalette::Highlight).lighter(130);
    return colors;
}

QRectF indicatorRect(const QStyleOption* option) {
    // The half-unit inset centres a 1-wide outline on whole pixels and keeps it inside the
    // option's rectangle.
    return QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
}

} // namespace

void IndicatorStyle::install() {
    // The cast is what makes repeated calls harmless: a second style is not created while one is
    // in place. The application owns the style it is given.
    if (!qobject_cast<IndicatorStyle*>(QApplication::style()))
        QApplication::setStyle(new IndicatorStyle);
}

void IndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const bool dark = appearanceOf(option->palette) == Appearance::dark;
    if (dark && element == PE_IndicatorCheckBox)
        drawCheckBox(option, painter);
    else if (dark && element == PE_IndicatorRadioButton)
        drawRadioButton(option, painter);
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QIcon IndicatorStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                   const QWidget* widget) const {
    if (standardIcon == SP_LineEditClearButton)
        return QIcon(new ClearButtonIconEngine(widget));
    // Every menu bar asks for its overflow button's icon as it is made, and shows it only when its
    // menus do not fit: the image file behind it is read once it is first drawn.
    if (!option && (standardIcon == SP_ToolBarHorizontalExtensionButton ||
                    standardIcon == SP_ToolBarVerticalExtensionButton)) {
        // The icon can outlive both the style and the widget, so the closure holds them as
        // QPointers, and the application's current style answers if this one is gone. The
        // qualified QProxyStyle call bypasses this override, which would otherwise hand back
        // another deferred icon.
        return QIcon(new DeferredIconEngine([style = QPointer<const IndicatorStyle>(this), standardIcon,
                                             owner = QPointer<const QWidget>(widget)] {
            return style ? style->QProxyStyle::standardIcon(standardIcon, nullptr, owner)
                         : QApplication::style()->standardIcon(standardIcon, nullptr, owner);
        }));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void IndicatorStyle::drawCheckBox(const QStyleOption* option, QPainter* painter) {
    const IndicatorColors colors = colorsFor(option);
    const QRectF box = indicatorRect(option);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colors.border, 1.0));
    painter->setBrush(colors.fill);
    painter->drawRoundedRect(box, 2.5, 2.5);
    QPen mark(colors.mark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    const qreal w = box.width(), h = box.height();
    // The partly checked state is tested first and gets a dash over the middle half of the box.
    // The tick's points are fractions of the box: a 16 by 16 rectangle gives a box of 15 starting
    // at 0.5, so the tick runs from (3.8, 8.3) through (6.8, 11.3) to (12.2, 4.7).
    if (option->state & State_NoChange) {
        painter->drawLine(QPointF(box.left() + w * 0.25, box.center().y()),
                          QPointF(box.right() - w * 0.25, box.center().y()));
    } else if (option->state & State_On) {
        QPainterPath check;
        check.moveTo(box.left() + w * 0.22, box.top() + h * 0.52);
        check.lineTo(box.left() + w * 0.42, box.top() + h * 0.72);
        check.lineTo(box.left() + w * 0.78, box.top() + h * 0.28);
        painter->drawPath(check);
    }
    painter->restore();
}

void IndicatorStyle::drawRadioButton(const QStyleOption* option, QPainter* painter) {
    const IndicatorColors colors = colorsFor(option);
    const QRectF circle = indicatorRect(option);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colors.border, 1.0));
    painter->setBrush(colors.fill);
    painter->drawEllipse(circle);
    if (option->state & State_On) {
        // A fifth of the width as radius makes the dot two fifths of the circle across: radius 3
        // in a circle of 15.
        const qreal radius = circle.width() * 0.2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.mark);
        painter->drawEllipse(circle.center(), radius, radius);
    }
    painter->restore();
}

} // namespace cadrel::theme
