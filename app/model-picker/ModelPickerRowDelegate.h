#pragma once

#include <QFont>
#include <QStyledItemDelegate>

namespace cadrel::app {

// Paints the picker's rows: a provider header (upper-cased, on the popup's fill), or a model row:
// its label, an "IMAGE" badge for image models, the slug below, and for the selected model a blue
// tint and a checkmark.
class ModelPickerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ModelPickerRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int headerHeight() const { return m_headerHeight; }
    int rowHeight() const { return m_rowHeight; }
    // Paints a header into `rect` (the list also pins the top group's header with it).
    void paintHeader(QPainter* painter, const QRect& rect, const QPalette& palette,
                     const QString& text) const;

private:
    void paintModel(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QFont m_headerFont;
    QFont m_labelFont;
    QFont m_badgeFont;
    QFont m_slugFont;
    int m_headerHeight = 0;
    int m_lineHeight = 0;
    int m_badgeHeight = 0;
    int m_badgeWidth = 0;
    int m_slugHeight = 0;
    int m_rowHeight = 0;
};

} // namespace cadrel::app
