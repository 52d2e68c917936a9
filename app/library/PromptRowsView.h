#pragma once

#include <QListView>

namespace cadrel::app {

// The list of prompt rows. A plain list view with rows of their own heights lays every row out
// again whenever any row's data changes, which over tens of thousands of rows costs more than the
// change itself; this one leaves that to its owner, which measures the changed rows and asks for
// a new layout (the delegate's sizeHintChanged) only when a height changed.
class PromptRowsView : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
};

} // namespace cadrel::app
