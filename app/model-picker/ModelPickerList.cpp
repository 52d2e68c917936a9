/*
 * Scrolls the rows and draws the current group's header over the top of them. Painting and hit
 * testing both take its place from pinnedHeaderRect(), so a click lands on what is drawn. The row
 * model is held by reference and must outlive the list.
 */
#include "app/model-picker/ModelPickerList.h"

#include "app/model-picker/ModelPickerRowDelegate.h"
#include "app/model-picker/ModelPickerRows.h"

#include <QPaintEvent>
#include <QPainter>

namespace cadrel::app {

ModelPickerList::ModelPickerList(ModelPickerRows& rows, QWidget* parent)
    : QListView(parent), m_rows(rows), m_delegate(new ModelPickerRowDelegate(this)) {
    setModel(&rows);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are chosen by clicking; the focus stays in the search field.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
}

int ModelPickerList::pinnedHeader() const {
    // The base class's indexAt() is needed here: the override asks pinnedHeaderRect(), which would
    // come back to this method without end.
    const QModelIndex top = QListView::indexAt(QPoint(0, 0));
    if (!top.isValid())
        return -1;
    const int header = m_rows.headerOf(top.row());
    // A header row whose top edge is still in view needs no pinned copy.
    if (header == top.row() && visualRect(top).top() >= 0)
        return -1;
    return header;
}

QRect ModelPickerList::pinnedHeaderRect() const {
    const int header = pinnedHeader();
    if (header < 0)
        return {};
    QRect rect(0, 0, viewport()->width(), m_delegate->headerHeight());
    const int next = m_rows.nextHeaderAfter(header);
    if (next >= 0) {
        // With a header 21 high and the next one at 15, the rectangle moves to -6 to 14 and ends
        // just above it.
        const int nextTop = visualRect(m_rows.index(next)).top();
        if (nextTop < rect.height())
            rect.moveBottom(nextTop - 1);
    }
    return rect;
}

QModelIndex ModelPickerList::indexAt(const QPoint& point) const {
    if (pinnedHeaderRect().contains(point))
        return m_rows.index(pinnedHeader());
    return QListView::indexAt(point);
}

void ModelPickerList::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const QRect pinned = pinnedHeaderRect();
    if (pinned.isEmpty() || !event->rect().intersects(pinned))
        return;
    QPainter painter(viewport());
    const QModelIndex header = m_rows.index(pinnedHeader());
    m_delegate->paintHeader(&painter, pinned, palette(), header.data(Qt::DisplayRole).toString());
}

// A header 21 high, moved down by 10, leaves its old pixels at 10 to 30, so the repainted band is
// 31 high.
void ModelPickerList::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    // The scroll moved the pinned header's pixels with the rows: draw that band again.
    if (dy != 0)
        viewport()->update(0, 0, viewport()->width(), m_delegate->headerHeight() + std::abs(dy));
}

} // namespace cadrel::app
