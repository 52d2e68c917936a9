/*
 * Draws one symbol centred in its own area; the icon and colour are looked up again in each
 * paintEvent, and only the symbol name, size and colour function are stored.
 */
#include "theme/SymbolLabel.h"

#include "theme/SymbolImage.h"

#include <QPainter>

namespace cadrel::theme {

SymbolLabel::SymbolLabel(const QString& symbol, int size, ColorOf color, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolLabel::setSymbol(const QString& symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

QSize SymbolLabel::sizeHint() const {
    return {m_size, m_size};
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    const QPixmap image =
        SymbolImage::tinted(SymbolImage::icon(m_symbol), m_size, color(), devicePixelRatioF());
    if (image.isNull())
        return;
    QPainter painter(this);
    // At a pixel ratio of 2, a 32-pixel image counts as 16 here, the logical unit width() and
    // height() use.
    const QSizeF shown = image.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), image);
}

} // namespace cadrel::theme
