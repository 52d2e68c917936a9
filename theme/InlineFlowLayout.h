#pragma once

#include "theme/ItemListLayout.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace cadrel::theme {

// Runs its items together like words of a paragraph: no gap between items, each item offered the
// width left in its row (so a long text that starts a row wraps inside the full width), and the
// spacing only between rows. Used to mix a prompt's text with placeholder chips.
class InlineFlowLayout : public ItemListLayout {
    Q_OBJECT
public:
    struct Measurement {
        QSizeF size;          // width is the available width (infinite when unspecified)
        QList<QRectF> frames; // one per item, in item order
    };
    // The size of item `index` when offered `width` (absent: its natural size).
    using SizeQuery = std::function<QSizeF(int index, std::optional<qreal> width)>;

    // Half a point of tolerance before an item that starts mid-row moves to the next row.
    static constexpr qreal fitTolerance = 0.5;

    static Measurement measure(int itemCount, const SizeQuery& sizeOf, qreal spacing,
                               std::optional<qreal> availableWidth);

    // What an item is asked: its natural size, or with a width its width (never wider than offered
    // when it can wrap) and the height it needs at that width.
    static QSizeF itemSize(const QLayoutItem* item, std::optional<qreal> width);

    explicit InlineFlowLayout(QWidget* parent = nullptr, qreal spacing = 0);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    Measurement measureItems(const QList<QLayoutItem*>& items, std::optional<qreal> width) const;
};

} // namespace cadrel::theme
