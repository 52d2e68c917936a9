/*
 * Lays out items in wrapping rows. All the arithmetic is in measure(), which knows nothing of
 * widgets; the size queries and setGeometry() feed it the hints of the visible items.
 * heightForWidth() and setGeometry() must take the same margins off the width, or the rows placed
 * would not match the height reported.
 */
#include "theme/FlowLayout.h"

#include "theme/LayoutGeometry.h"

#include <algorithm>
#include <limits>

namespace cadrel::theme {

FlowLayout::Measurement FlowLayout::measure(const QList<QSizeF>& naturalSizes, qreal spacing,
                                            std::optional<qreal> availableWidth) {
    const qreal W = availableWidth.value_or(std::numeric_limits<qreal>::infinity());
    Measurement result;
    result.positions.reserve(naturalSizes.size());
    // x is where the next item would start, gap included. With a width of 100 and a spacing of 8,
    // items of 40 and 50 end at 98 and share a row; x is then 106, so an item of 30 opens the next
    // one.
    qreal x = 0, y = 0, rowHeight = 0;
    for (const QSizeF& size : naturalSizes) {
        // The first item of a row stays there however wide it is.
        if (x > 0 && x + size.width() > W) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    // The last row adds no gap below itself, and an empty list measures 0 high.
    result.size = QSizeF(W, y + rowHeight);
    return result;
}

FlowLayout::FlowLayout(QWidget* parent, qreal spacing) : ItemListLayout(parent, spacing) {}

static QList<QSizeF> naturalSizes(const QList<QLayoutItem*>& items) {
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem* item : items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const qreal inner = width - m.left() - m.right();
    const Measurement measured = measure(naturalSizes(visibleItems()), flowSpacing(), inner);
    return LayoutGeometry::ceilToInt(measured.size.height()) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    // Everything in one row: the width an unconstrained parent would give.
    const QList<QLayoutItem*> items = visibleItems();
    const QList<QSizeF> sizes = naturalSizes(items);
    // Without a width the measured width is infinite, so the hint's width has to come from the
    // positions and sizes through rowExtent().
    const Measurement measured = measure(sizes, flowSpacing(), std::nullopt);
    const QMargins m = contentsMargins();
    return QSize(LayoutGeometry::ceilToInt(LayoutGeometry::rowExtent(measured.positions, sizes)) + m.left() +
                     m.right(),
                 LayoutGeometry::ceilToInt(measured.size.height()) + m.top() + m.bottom());
}

// Big enough for the widest and the tallest single item. The extra height of wrapped rows is
// reported by heightForWidth() instead.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : visibleItems())
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = visibleItems();
    const QList<QSizeF> sizes = naturalSizes(items);
    const Measurement measured = measure(sizes, flowSpacing(), qreal(inner.width()));
    for (int i = 0; i < items.size(); ++i) {
        const QPointF origin = QPointF(inner.topLeft()) + measured.positions.at(i);
        // An item wider than the row is given the row, down to its own minimum: one that can
        // shorten its text (a long tag) does so instead of running out of its container.
        QSize size = sizes.at(i).toSize();
        // In a row of 100, an item hinting 160 with a minimum of 60 gets 100; with a minimum of
        // 120 it gets 120 and overruns the row. One hinting 40 keeps 40.
        size.setWidth(std::min(size.width(), std::max(inner.width(), items.at(i)->minimumSize().width())));
        items.at(i)->setGeometry(QRect(origin.toPoint(), size));
    }
}

} // namespace cadrel::theme
