/*
 * Paints one sidebar row by hand: background, symbol, count at the right edge and the title in the
 * space between. The owner sets count and selection, enter and leave events set the hover flag,
 * and each change asks for a repaint that reads these fields again. Clicks are left to
 * QAbstractButton and its clicked signal.
 */
#include "app/sidebar/SidebarRow.h"

#include "app/sidebar/SidebarPainting.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QPainter>

namespace cadrel::app {

namespace Tokens = theme::MacDesignTokens;
using theme::TextStyles::systemFont;

SidebarRow::SidebarRow(const QString& title, const QString& symbol, std::optional<QColor> symbolColor,
                       QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_symbolColor(std::move(symbolColor)) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // A click on a row leaves the keyboard focus where it was, for example in a text field.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarRow::setCount(std::optional<qint64> count) {
    // The sidebar sets the count of its scope rows at every counts refresh; an unchanged value
    // costs no repaint.
    if (m_count == count)
        return;
    m_count = count;
    update();
}

void SidebarRow::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QString SidebarRow::countText() const {
    // No count, zero and negative numbers all give an empty text, which paintEvent takes as
    // nothing to draw.
    return m_count && *m_count >= 1 ? QString::number(*m_count) : QString();
}

QSize SidebarRow::sizeHint() const {
    return {200, 26};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF row = rect();
    // Selection wins over hover, and a transparent fill makes drawRowBackground return without
    // painting.
    const QColor fill = m_selected   ? Tokens::selectionFill().resolve(this)
                        : m_hovering ? Tokens::hoverFill().resolve(this)
                                     : QColor(Qt::transparent);
    SidebarPainting::drawRowBackground(painter, row, fill);

    const QColor titleColor =
        m_selected ? Tokens::blueText().resolve(this) : theme::SystemColors::label(palette());
    const QColor symbolColor = m_selected      ? Tokens::blue()
                               : m_symbolColor ? *m_symbolColor
                                               : theme::SystemColors::secondaryLabel(palette());
    const qreal left = 14;
    SidebarPainting::drawSymbol(painter, QRectF(left, (height() - 16) / 2.0, 16, 16), m_symbol, symbolColor,
                                14);

    const QString count = countText();
    const QFont countFont = systemFont(11, QFont::Normal, true);
    const qreal countWidth = count.isEmpty() ? 0 : QFontMetricsF(countFont).horizontalAdvance(count);
    const qreal right = width() - 14;
    if (!count.isEmpty()) {
        painter.setFont(countFont);
        // The counts read in both appearances (the secondary tier keeps 4.5:1 on the sidebar).
        painter.setPen(m_selected ? titleColor : theme::SystemColors::secondaryLabel(palette()));
        painter.drawText(QRectF(right - countWidth, 0, countWidth, height()),
                         Qt::AlignVCenter | Qt::AlignRight, count);
    }
    const QFont titleFont = systemFont(13);
    painter.setFont(titleFont);
    painter.setPen(titleColor);
    // The title starts at 14 + 16 + 8 = 38 and ends 4 before the count. In a row 200 wide with a
    // count 20 wide, it gets 186 - 20 - 4 - 38 = 124, and longer titles are elided.
    const QRectF titleRect(left + 16 + 8, 0, right - countWidth - 4 - (left + 24), height());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(titleFont).elidedText(text(), Qt::ElideRight, titleRect.width()));
}

void SidebarRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace cadrel::app
