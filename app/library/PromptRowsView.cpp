#include "app/library/PromptRowsView.h"

namespace cadrel::app {

void PromptRowsView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
    // Repaints the changed rows without QListView's new layout of every row.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

} // namespace cadrel::app
