#pragma once

#include <QListView>

namespace cadrel::app {

class ModelPickerRowDelegate;
class ModelPickerRows;

// The picker's scrolling list over ModelPickerRows: rows are laid out from their known heights and
// painted only in sight, and the header of the group at the top stays pinned there (pushed up by
// the next group's header) and takes the clicks over it.
class ModelPickerList : public QListView {
    Q_OBJECT

public:
    ModelPickerList(ModelPickerRows& rows, QWidget* parent = nullptr);

    QModelIndex indexAt(const QPoint& point) const override;
    // Where the pinned header is drawn in the viewport; empty when the top group's own header
    // shows in its place.
    QRect pinnedHeaderRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The header row pinned at the top, or -1.
    int pinnedHeader() const;

    ModelPickerRows& m_rows;
    ModelPickerRowDelegate* m_delegate;
};

} // namespace cadrel::app
