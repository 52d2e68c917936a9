/*
 * Draws a push button entirely by itself in one of three looks. The look, fixed at construction,
 * selects font, symbol size, padding, corner radius and colours through small helpers. sizeHint()
 * and paintEvent() both build on those helpers, so the space asked for and the content drawn agree
 * only while the two add up the same parts. Colours are resolved at each paint, so they follow the
 * current palette.
 */
#include "app/library/WelcomeButton.h"

#include "theme/MacDesignTokens.h"
#include "theme/SymbolImage.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;

namespace {
// Height of the accent and outlined looks; a tile's height follows from its content.
constexpr int buttonHeight = 30;
constexpr int labelSpacing = 5;
constexpr int tileSpacing = 8;
} // namespace

WelcomeButton::WelcomeButton(Look look, const QString& symbol, const QString& title, QWidget* parent)
    : QPushButton(title, parent), m_look(look), m_symbol(symbol) {
    setFont(titleFont());
    setCursor(Qt::PointingHandCursor);
    // Has the button repainted when the pointer enters or leaves, which the hover tint in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    // A tile takes its share of the row; the other two keep their size.
    setSizePolicy(look == Look::tile ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont WelcomeButton::titleFont() const {
    switch (m_look) {
    case Look::accent:
        return theme::TextStyles::systemFont(13, QFont::DemiBold);
    case Look::outlined:
        return theme::TextStyles::systemFont(13);
    case Look::tile:
        break;
    }
    return theme::TextStyles::systemFont(12);
}

// Symbols take the size of the text they stand beside.
int WelcomeButton::symbolSize() const {
    return m_look == Look::tile ? 13 : 12;
}

QMargins WelcomeButton::padding() const {
    // The small looks need no vertical padding because their height is fixed.
    return m_look == Look::tile ? QMargins(10, 12, 10, 12) : QMargins(12, 0, 12, 0);
}

qreal WelcomeButton::cornerRadius() const {
    return m_look == Look::tile ? 8 : 6;
}

QColor WelcomeButton::groundColor() const {
    // The deeper blue: white on the blue itself reads at only 3.6:1.
    return m_look == Look::accent ? Tokens::blueFill() : Tokens::surface().resolve(this);
}

QColor WelcomeButton::symbolColor() const {
    switch (m_look) {
    case Look::accent:
        return Qt::white;
    case Look::outlined:
        return Tokens::indigo();
    case Look::tile:
        break;
    }
    return theme::SystemColors::secondaryLabel(palette());
}

QColor WelcomeButton::titleColor() const {
    switch (m_look) {
    case Look::accent:
        return Qt::white;
    case Look::outlined:
        return theme::SystemColors::label(palette());
    case Look::tile:
        break;
    }
    return theme::SystemColors::secondaryLabel(palette());
}

QSize WelcomeButton::sizeHint() const {
    // Measured with the font paintEvent() draws in, not the widget's current font. A tile with a
    // title 60 wide asks for 10 + 13 + 8 + 60 + 10 = 101.
    const QFontMetrics metrics(titleFont());
    const int spacing = m_look == Look::tile ? tileSpacing : labelSpacing;
    const QMargins pad = padding();
    const int width = pad.left() + symbolSize() + spacing + metrics.horizontalAdvance(text()) + pad.right();
    const int height = m_look == Look::tile
                           ? pad.top() + std::max(metrics.height(), symbolSize()) + pad.bottom()
                           : buttonHeight;
    return {width, height};
}

void WelcomeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius(), cornerRadius());
    QColor ground = groundColor();
    if (isDown())
        ground = ground.darker(112);
    painter.fillPath(shape, ground);
    // The accent look has neither outline nor hover tint. On the others the tint gives way to the
    // darker ground while pressed.
    if (m_look != Look::accent) {
        if (underMouse() && !isDown())
            painter.fillPath(shape, Tokens::hoverFill().resolve(this));
        painter.setPen(QPen(Tokens::hairline().resolve(this), 1));
        painter.drawPath(shape);
    }
    // Drawn after the hairline, so the ring covers it.
    if (hasFocus()) {
        painter.setPen(QPen(Tokens::focusRing(), 2));
        painter.drawPath(shape);
    }

    const QFontMetrics metrics(titleFont());
    const int spacing = m_look == Look::tile ? tileSpacing : labelSpacing;
    // The same sum as in sizeHint() without the padding. In a small button 120 wide, content of 80
    // starts at 20.
    const int contentWidth = symbolSize() + spacing + metrics.horizontalAdvance(text());
    const QRect inner = rect().marginsRemoved(padding());
    // The two small buttons centre their label; a tile starts it at its leading edge.
    int x = m_look == Look::tile ? inner.left() : rect().left() + (width() - contentWidth) / 2;
    // Rendered at the screen's pixel ratio to stay sharp; the drawing below therefore uses the
    // device-independent height.
    const QPixmap image = theme::SymbolImage::tinted(theme::SymbolImage::icon(m_symbol), symbolSize(),
                                                     symbolColor(), devicePixelRatioF());
    if (!image.isNull())
        painter.drawPixmap(QPointF(x, (height() - image.deviceIndependentSize().height()) / 2), image);
    // The title keeps its place even when there is no symbol image to draw.
    x += symbolSize() + spacing;
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    // Clamped at zero for a button too narrow to leave the title any room.
    const QRect titleRect(x, 0, std::max(0, width() - x - padding().right()), height());
    // Shortened only where the button is narrower than its whole title needs.
    const QString shown = width() >= sizeHint().width() ? text()
                                                        : metrics.elidedText(text(), Qt::ElideRight, titleRect.width());
    // The rectangle runs on into the right padding, so a title drawn slightly wider than measured
    // is not clipped at its last letter.
    painter.drawText(titleRect.adjusted(0, 0, padding().right(), 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace cadrel::app
