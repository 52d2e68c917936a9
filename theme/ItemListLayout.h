#pragma once

#include <QLayout>
#include <QList>

namespace cadrel::theme {

// The item bookkeeping the flow layouts share: an owned list of items, a spacing, and the visible
// items to place. Subclasses measure and place.
class ItemListLayout : public QLayout {
    Q_OBJECT
public:
    ~ItemListLayout() override;

    qreal flowSpacing() const { return m_spacing; }
    void setFlowSpacing(qreal spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    ItemListLayout(QWidget* parent, qreal spacing);

    QList<QLayoutItem*> visibleItems() const;

private:
    QList<QLayoutItem*> m_items;
    qreal m_spacing;
};

} // namespace cadrel::theme
