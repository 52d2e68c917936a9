#pragma once

#include <QStyledItemDelegate>

namespace cadrel::app {

// Draws a picker row: the position badge, the title and the second line; a chosen row is tinted,
// one already in the chain is dimmed.
class StitchPickerDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 46;
    static constexpr int rowGap = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace cadrel::app
