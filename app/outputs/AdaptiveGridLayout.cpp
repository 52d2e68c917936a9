/*
 * Lays items out in rows of equally wide columns, with as many columns as the width allows.
 * arrange() does both the measuring for heightForWidth() and the placing for setGeometry(), so the
 * two cannot disagree. Measured heights are cached by width until invalidate() drops them.
 */
#include "app/outputs/AdaptiveGridLayout.h"

#include <QWidget>

namespace cadrel::app {

AdaptiveGridLayout::AdaptiveGridLayout(int minColumnWidth, int maxColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), m_minColumn(minColumnWidth), m_maxColumn(maxColumnWidth), m_gap(spacing) {}

// Deletes the layout items, which the layout owns; the widgets in them belong to their parent.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    qDeleteAll(m_items);
}

// Each column but the last needs a gap, hence the added spacing. With a minimum of 160 and a gap
// of 10, width 500 gives 510 / 170 = 3 columns and 499 gives 2.
int AdaptiveGridLayout::columnCount(int contentWidth, int minColumnWidth, int spacing) {
    return std::max(1, (contentWidth + spacing) / (minColumnWidth + spacing));
}

int AdaptiveGridLayout::columnCount(int width) const {
    const QMargins m = contentsMargins();
    return columnCount(width - m.left() - m.right(), m_minColumn, m_gap);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return m_items.value(index);
}

// The caller owns the returned item. Its remembered rectangle goes too, so that later ones still
// match their items.
QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    if (index < m_placed.size())
        m_placed.remove(index);
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize AdaptiveGridLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const int width = m.left() + m.right() + m_minColumn;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right() + m_minColumn, m.top() + m.bottom());
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    const int height = arrange(QRect(0, 0, width, 0), false);
    // Bounds the cache during a resize: a ninth width empties it first.
    if (m_heights.size() >= 8)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void AdaptiveGridLayout::invalidate() {
    m_heights.clear();
    QLayout::invalidate();
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect content = rect.marginsRemoved(m);
    const int columns = columnCount(content.width(), m_minColumn, m_gap);
    // At the upper limit, spare width stays free on the right. Below the minimum, the single
    // column overflows.
    const int columnWidth =
        std::clamp((content.width() - (columns - 1) * m_gap) / columns, m_minColumn, m_maxColumn);
    int y = content.top();
    for (qsizetype row = 0; row * columns < m_items.size(); ++row) {
        int rowHeight = 0;
        for (int column = 0; column < columns; ++column) {
            const qsizetype index = row * columns + column;
            if (index >= m_items.size())
                break;
            QLayoutItem* item = m_items.at(index);
            const QSize hint = item->sizeHint();
            const int itemWidth = std::min(hint.width(), columnWidth);
            const int itemHeight =
                item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : hint.height();
            if (apply) {
                const QRect cell(content.left() + column * (columnWidth + m_gap), y, itemWidth, itemHeight);
                // Written only when applying; measuring leaves it untouched.
                auto& placed = const_cast<QList<QRect>&>(m_placed);
                if (placed.size() != m_items.size())
                    placed.resize(m_items.size());
                // Skips items already in place. The widget's real geometry is compared too, in
                // case something else moved it.
                if (placed.at(index) != cell || !item->widget() || item->widget()->geometry() != cell) {
                    item->setGeometry(cell);
                    placed[index] = cell;
                }
            }
            rowHeight = std::max(rowHeight, itemHeight);
        }
        y += rowHeight + m_gap;
    }
    // Takes off the gap after the last row: heights 40 and 60 with gap 10 make 110, not 120.
    if (!m_items.isEmpty())
        y -= m_gap;
    return y - rect.top() + m.bottom();
}

} // namespace cadrel::app
