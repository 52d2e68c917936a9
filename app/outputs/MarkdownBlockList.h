#pragma once

#include "app/outputs/BlockHeightMap.h"
#include "core/output/MarkdownBlocks.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <functional>
#include <map>

class QTimer;

namespace cadrel::app {

// The blocks of a markdown text in a column that scrolls, of which only those in and near the view
// have widgets: a block's widget is built as it comes into the view (those near it once the view
// rests), measured at the column's width, and given back when it is far from it (a view's worth
// are kept to be filled again). Blocks never built count with a height estimated from their text,
// corrected once they are measured; the block at the top of the view stays in place while heights
// above it are corrected. So opening, scrolling and jumping anywhere in a long text costs what is
// shown, not what came before.
class MarkdownBlockList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMargin = 14;
    static constexpr int kSpacing = 10;
    // Widgets are built this far beyond the view once it has rested this long, and given back past
    // twice as far.
    static constexpr int kReach = 600;
    static constexpr int kRestMs = 40;

    // Makes the widget of a block, or fills `spare` (a widget it made earlier for a block of the
    // same family, or null) and returns it; `width` is the width it will have.
    using Builder =
        std::function<QWidget*(const core::MarkdownBlock& block, QWidget* spare, QWidget* parent, int width)>;

    explicit MarkdownBlockList(Builder builder, QWidget* parent = nullptr);

    // Shows `blocks`, keeping the widgets and heights of the first `keep` ones (unchanged).
    void setBlocks(const core::MarkdownBlocks& blocks, qsizetype keep);
    const core::MarkdownBlocks& blocks() const { return m_blocks; }
    // Builds every shown block again (its colours changed).
    void rebuild();

    qsizetype builtCount() const { return qsizetype(m_built.size()); }
    // The built widgets, in the order of their blocks, and the index of each one's block.
    QList<QWidget*> builtWidgets() const;
    qsizetype blockIndexOf(const QWidget* widget) const;
    const BlockHeightMap& heights() const { return m_heights; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Place {
        qsizetype anchor;
        int anchorOffset;
    };
    // The blocks in the view are built at once; those within kReach of it once the view rests.
    enum class Reach { viewOnly, full };
    void place();
    void place(Reach wanted);
    void giveBackOutside(int from, int until);
    void estimateAll(qsizetype from);
    int estimate(const core::MarkdownBlocks& blocks, qsizetype index) const;
    void build(qsizetype index);
    void measure(qsizetype index, QWidget* widget);
    void giveBack(qsizetype index);
    void clearBuilt();
    int keepAnchor(const Place& anchor) const;
    int columnWidth() const;

    Builder m_builder;
    core::MarkdownBlocks m_blocks;
    BlockHeightMap m_heights{kSpacing};
    std::map<qsizetype, QWidget*> m_built;
    QHash<int, QList<QWidget*>> m_spares;
    int m_width = -1;
    bool m_placing = false;
    bool m_placeQueued = false;
    QTimer* m_reachLater;
};

} // namespace cadrel::app
