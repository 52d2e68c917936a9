#pragma once

#include "theme/ItemListLayout.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace cadrel::theme {

// Places its items left to right at their natural sizes and starts a new row when the next one
// does not fit; the same gap separates items of a row and rows. Used for rows of tags and chips.
class FlowLayout : public ItemListLayout {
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

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
};

} // namespace cadrel::theme
