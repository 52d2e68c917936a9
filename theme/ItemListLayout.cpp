/*
 * Keeps the item list for the flow layouts and owns what is in it. Changes to the items or the
 * spacing invalidate the layout, so that sizes are worked out again.
 */
#include "theme/ItemListLayout.h"

namespace cadrel::theme {

ItemListLayout::ItemListLayout(QWidget* parent, qreal spacing) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout() {
    // takeAt() returns null once the list is empty, which ends the loop. Elsewhere, whoever calls
    // it takes over the item.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ItemListLayout::setFlowSpacing(qreal spacing) {
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    invalidate();
}

void ItemListLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int ItemListLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations ItemListLayout::expandingDirections() const {
    return {};
}

// Hidden widgets count as empty and leave no gap. Positions in this list can therefore differ from
// the indexes itemAt() uses.
QList<QLayoutItem*> ItemListLayout::visibleItems() const {
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            items.append(item);
    }
    return items;
}

} // namespace cadrel::theme
