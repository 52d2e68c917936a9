/*
 * Paints a push button as a flat rounded block with a centred white label and leaves other
 * controls to the base style. apply() creates one style per button; setting it makes Qt call
 * polish(), which fixes height, font and hover tracking, while drawControl() picks fill and
 * opacity anew at each paint.
 */
#include "theme/PrimaryButtonStyle.h"

#include "theme/AppColors.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace cadrel::theme {

PrimaryButtonStyle::PrimaryButtonStyle(bool isDestructive) : m_destructive(isDestructive) {}

PrimaryButtonStyle* PrimaryButtonStyle::apply(QAbstractButton* button, bool isDestructive) {
    auto* style = new PrimaryButtonStyle(isDestructive);
    // setStyle() does not take ownership, so the button is made the parent and the style dies with
    // it.
    style->setParent(button);
    button->setStyle(style);
    return style;
}

QColor PrimaryButtonStyle::fillColor(const QWidget* widget) const {
    const Appearance appearance = appearanceOf(widget);
    return m_destructive ? SystemColors::redFill(appearance) : AppColors::accentFill().resolve(appearance);
}

qreal PrimaryButtonStyle::opacity(QStyle::State state) {
    return state & State_Sunken ? pressedOpacity : 1.0;
}

void PrimaryButtonStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget)) {
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        widget->setFixedHeight(height);
        widget->setFont(TextStyles::font(TextStyles::TextStyle::headline));
        widget->setAttribute(Qt::WA_Hover);
    }
}

void PrimaryButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // CE_PushButton covers bevel and label together, so the base style draws neither for a button
    // handled here.
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option->rect), cornerRadius, cornerRadius);
    // Set before both draws, so fill and label dim together; restore() keeps it from leaking into
    // later painting.
    painter->setOpacity(opacity(option->state));
    painter->fillPath(shape, fillColor(widget));
    painter->setPen(Qt::white);
    painter->drawText(option->rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      button->text);
    painter->restore();
}

QSize PrimaryButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // The base result keeps its width; only the height is forced to 50, matching polish().
    if (type == CT_PushButton)
        result.setHeight(height);
    return result;
}

} // namespace cadrel::theme
