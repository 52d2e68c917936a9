#pragma once

#include <QStyledItemDelegate>

namespace cadrel::app {

// Draws one palette row: the entry's icon, its title over an optional subtitle, and on the selected
// row an accent-tinted background and the Return glyph.
class CommandPaletteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int subtitleRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace cadrel::app
