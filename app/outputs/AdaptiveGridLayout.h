#pragma once

#include <QHash>
#include <QLayout>
#include <QList>
#include <QRect>

namespace cadrel::app {

// A lazily sized grid of equal cards: as many columns as fit between a minimum and maximum
// column width, each card at the leading edge of its cell, filled row by row. Heights asked for
// are remembered per width until the layout is invalidated, and a card is moved only when its
// cell changed, so a grid that grows by slices costs little per slice however long it is.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT
public:
    AdaptiveGridLayout(int minColumnWidth, int maxColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // Columns that fit a content width (margins already taken off); never fewer than one.
    static int columnCount(int contentWidth, int minColumnWidth, int spacing);
    int columnCount(int width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void invalidate() override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    // Per width, the height arranged there; per item, the cell it was last given.
    mutable QHash<int, int> m_heights;
    QList<QRect> m_placed;
    int m_minColumn;
    int m_maxColumn;
    int m_gap;
};

} // namespace cadrel::app
