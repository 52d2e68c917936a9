#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace cadrel::theme {

// Places its items left to right at their natural sizes and starts a new row when the next one
// does not fit; the same gap separates items of a row and rows. Used for rows of tags and chips.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    struct Measurement {
        QSizeF size;              // width is the available width (infinite when unspecified)
        QList<QPointF> positions; // one per item, in item order
    };

    // One measuring pass. An absent width means unspecified: everything stays in one row.
    static Measurement measure(const QList<QSizeF>& naturalSizes, qreal spacing,
                               std::optional<qreal> availableWidth);

    explicit FlowLayout(QWidget* parent = nullptr, qreal spacing = 8);
    ~FlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }
    void setFlowSpacing(qreal spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> visibleItems() const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
};

} // namespace cadrel::theme
