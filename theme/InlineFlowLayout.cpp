/*
 * Runs items on like words, wrapping between them and letting those with height-for-width wrap
 * inside their row. measure() does the placing and asks for sizes through a callback, which
 * measureItems() binds to itemSize(). heightForWidth() and setGeometry() both go through it with
 * the margins taken off, so the frames placed agree with the height reported.
 */
#include "theme/InlineFlowLayout.h"

#include "theme/LayoutGeometry.h"

#include <algorithm>
#include <limits>

namespace cadrel::theme {

InlineFlowLayout::Measurement InlineFlowLayout::measure(int itemCount, const SizeQuery& sizeOf, qreal spacing,
                                                        std::optional<qreal> availableWidth) {
    const qreal W = availableWidth.value_or(std::numeric_limits<qreal>::infinity());
    Measurement result;
    result.frames.reserve(itemCount);
    qreal x = 0, y = 0, rowHeight = 0;
    for (int i = 0; i < itemCount; ++i) {
        const qreal naturalWidth = sizeOf(i, std::nullopt).width();
        const qreal left = W - x;
        // The natural width decides the break, so a long text in mid-row moves down before it
        // wraps. With 100 available and 60 used, an item of 40.4 stays within the tolerance, while
        // one of 41 moves. An item at the start of a row never moves.
        if (naturalWidth > std::max(left, qreal(0)) + fitTolerance && x > 0) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        const std::optional<qreal> offered =
            availableWidth ? std::optional<qreal>(W - x) : std::optional<qreal>(std::nullopt);
        // Asked a second time, now with the width left after any break: a text of 300 starting a
        // row of 100 is offered the full 100.
        const QSizeF size = sizeOf(i, offered);
        result.frames.append(QRectF(QPointF(x, y), size));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width();
    }
    result.size = QSizeF(W, y + rowHeight);
    return result;
}

QSizeF InlineFlowLayout::itemSize(const QLayoutItem* item, std::optional<qreal> width) {
    const QSizeF natural(item->sizeHint());
    // An item that cannot wrap keeps its natural width even when it is wider than the offer, and
    // may overrun the row.
    if (!width || !item->hasHeightForWidth() || natural.width() <= *width)
        return natural;
    // The offer is rounded down so the item stays within it, and it can be negative when the
    // margins exceed the width, hence the floor of 0.
    const int offered = std::max(0, int(*width));
    return QSizeF(offered, item->heightForWidth(offered));
}

InlineFlowLayout::InlineFlowLayout(QWidget* parent, qreal spacing) : ItemListLayout(parent, spacing) {}

InlineFlowLayout::Measurement InlineFlowLayout::measureItems(const QList<QLayoutItem*>& items,
                                                             std::optional<qreal> width) const {
    return measure(
        int(items.size()), [&items](int i, std::optional<qreal> w) { return itemSize(items.at(i), w); },
        flowSpacing(), width);
}

int InlineFlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const Measurement measured = measureItems(visibleItems(), qreal(width - m.left() - m.right()));
    return LayoutGeometry::ceilToInt(measured.size.height()) + m.top() + m.bottom();
}

QSize InlineFlowLayout::sizeHint() const {
    const Measurement measured = measureItems(visibleItems(), std::nullopt);
    const QMargins m = contentsMargins();
    return QSize(LayoutGeometry::ceilToInt(LayoutGeometry::rowExtent(measured.frames)) + m.left() + m.right(),
                 LayoutGeometry::ceilToInt(measured.size.height()) + m.top() + m.bottom());
}

QSize InlineFlowLayout::minimumSize() const {
    // Wrapping items can shrink to their minimum; the rest keep their natural width.
    QSize size;
    for (QLayoutItem* item : visibleItems())
        size = size.expandedTo(item->hasHeightForWidth() ? item->minimumSize() : item->sizeHint());
    const QMargins m = contentsMargins();
    // The height here is the margins alone; the height the rows need depends on the width and
    // comes from heightForWidth().
    return QSize(size.width() + m.left() + m.right(), m.top() + m.bottom());
}

void InlineFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = visibleItems();
    const Measurement measured = measureItems(items, qreal(inner.width()));
    for (int i = 0; i < items.size(); ++i) {
        const QRectF frame = measured.frames.at(i).translated(QPointF(inner.topLeft()));
        items.at(i)->setGeometry(frame.toRect());
    }
}

} // namespace cadrel::theme
