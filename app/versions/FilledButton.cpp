/*
 * Draws a compact button by hand: a rounded box, then an optional symbol and text centred as one
 * group. The setters store what to draw and ask for a new layout, a repaint or both; sizeHint()
 * and paintEvent() measure the content in the same way, so the two must be changed together.
 */
#include "app/versions/FilledButton.h"

#include "app/versions/VersionStyle.h"
#include "theme/SymbolImage.h"

#include <QPainter>

namespace cadrel::app {

namespace {
constexpr int iconGap = 4;
}

FilledButton::FilledButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void FilledButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void FilledButton::setStyle(const Style& style) {
    m_style = style;
    update();
}

void FilledButton::setPadding(const QMargins& padding) {
    m_padding = padding;
    updateGeometry();
}

// Zero goes back to the size of the content.
void FilledButton::setSquare(int side) {
    m_square = side;
    updateGeometry();
}

QSize FilledButton::sizeHint() const {
    if (m_square > 0)
        return {m_square, m_square};
    const QFontMetrics metrics(font());
    int width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    // The gap counts only between a symbol and a text. A text 30 wide with the symbol of 10 gives
    // 30 + 10 + 4 = 44, and 60 with the default side padding.
    if (!m_symbol.isEmpty())
        width += m_iconSize + (text().isEmpty() ? 0 : iconGap);
    return {width + m_padding.left() + m_padding.right(),
            std::max(metrics.height(), m_iconSize) + m_padding.top() + m_padding.bottom()};
}

void FilledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = m_style.fill;
    // Pressing doubles the fill's opacity, 0.1 becoming 0.2, up to fully opaque. An invalid fill
    // is left alone, so a button without one stays unfilled.
    if (isDown() && fill.isValid())
        fill.setAlphaF(std::min(1.0f, fill.alphaF() * 2));
    VersionStyle::paintRoundedBox(painter, rect(), m_style.radius, fill, m_style.outline,
                                  m_style.outlineWidth);

    QColor foreground = m_style.foreground;
    if (!isEnabled())
        foreground.setAlphaF(foreground.alphaF() * 0.5f);
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int iconWidth = m_symbol.isEmpty() ? 0 : m_iconSize + (text().isEmpty() ? 0 : iconGap);
    int x = (width() - textWidth - iconWidth) / 2;
    if (!m_symbol.isEmpty()) {
        const QPixmap icon = theme::SymbolImage::tinted(theme::SymbolImage::icon(m_symbol), m_iconSize,
                                                        foreground, devicePixelRatioF());
        painter.drawPixmap(QRect(x, (height() - m_iconSize) / 2, m_iconSize, m_iconSize), icon);
        x += iconWidth;
    }
    if (!text().isEmpty()) {
        painter.setPen(foreground);
        painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace cadrel::app
