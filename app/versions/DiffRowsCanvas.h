#pragma once

#include "core/diff/DiffRowData.h"

#include <QFont>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cadrel::theme {
class PieceLayout;
}

namespace cadrel::app {

// The rows of a diff, split into two aligned columns (a one-character marker and the line in each,
// the removed side tinted red and the added side green) or unified into one column, where a
// changed row shows its removed line and then its added line. Long lines wrap inside their column. Measuring
// a wrapped line means shaping its text, far too slow to do for every row of a long diff before the
// first paint: a row's height starts as an estimate from its length, the rows in view are measured
// as they are painted, and the rest in short slices while the event loop is idle. When a measured
// row above the view changes height, rowsAboveMoved() says by how much, so the owner can keep the
// rows in view where they are. A line longer than a piece (a minified file, a base64 blob) is laid
// out in pieces (theme::PieceLayout): in view only the pieces shown are measured and drawn, and
// idle slices measure the rest a few pieces at a time. Dragging selects whole lines (of one column
// when split); Ctrl+C (or the context menu) copies them.
class DiffRowsCanvas : public QWidget {
    Q_OBJECT

public:
    explicit DiffRowsCanvas(QWidget* parent = nullptr);
    ~DiffRowsCanvas() override;

    void setRows(const QList<core::DiffRowData>& rows);
    const QList<core::DiffRowData>& rows() const { return m_rows; }
    // One column instead of two; split is the default.
    void setUnified(bool unified);
    bool isUnified() const { return m_unified; }

    // The selected lines (of the selected column when split), joined by line feeds; empty without a
    // selection.
    QString selectedText() const;
    // How many of the lines shown (rows when split) have their exact height for the current width;
    // the others are estimated.
    qsizetype measuredRows() const { return m_measuredCount; }
    // How many lines are shown: one per row when split, one per line of a row's sides when unified.
    qsizetype lineCount() const { return m_unified ? qsizetype(m_unifiedLines.size()) : m_rows.size(); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void copyRequested(const QString& text);
    // Rows above the visible part changed height: everything in view moved down by dy pixels.
    void rowsAboveMoved(int dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Cell {
        QString marker;
        QString text;
        bool tinted = false;
        bool right = false;
    };
    // One cell of a shown line: a side of a row.
    struct Slot {
        qsizetype row = 0;
        bool right = false;
    };
    static Cell leftCell(const core::DiffRowData& row);
    static Cell rightCell(const core::DiffRowData& row);
    int slotCount() const { return m_unified ? 1 : 2; }
    Slot slotOf(qsizetype line, int index) const;
    const std::optional<QString>& textOf(const Slot& slot) const;
    void buildLines();
    // The lines built again from the rows and the mode, laid out from the top with no selection.
    void showLinesAfresh();
    int columnTextWidth(int width) const;
    int cellHeight(const QString& text, int textWidth) const;
    void updateFontMetrics();
    int estimatedLineHeight(qsizetype line, int textWidth) const;
    // The wrapped heights of a line's cells (the second is 0 when unified); a long cell's counts its
    // pieces not yet measured with their estimates, and `complete` (when given) says whether there
    // were none.
    std::pair<int, int> measuredCellHeights(qsizetype line, int textWidth, bool* complete = nullptr);
    // The pieces of a long cell, made at the current width on first use; null when the cell is not
    // long.
    theme::PieceLayout* longCell(const Slot& slot);
    // Takes line `line`'s current heights; true when its height changed.
    bool takeRowHeight(qsizetype line, const std::pair<int, int>& cells);
    // A place in the content: a line, and for a line with a long cell the piece of its taller one.
    // Compared before and after measuring, to keep what is in view where it is.
    struct Place {
        qsizetype row = -1;
        int side = -1;
        qsizetype piece = 0;
    };
    Place placeAt(int y);
    int topOf(const Place& place);
    void layoutRows(int width);
    // Measures the lines from `first` to `last` that are not yet measured; gives back the first line
    // whose height changed (the tops from there on are to be updated), or -1.
    qsizetype measureRows(qsizetype first, qsizetype last);
    void updateTops(qsizetype from);
    void measureSlice();
    int rowAt(int y) const;
    bool isSelected(qsizetype line, bool rightColumn) const;

    QList<core::DiffRowData> m_rows;
    bool m_unified = false;
    // When unified, the slot of every line shown: its row times two, plus one for the right side.
    std::vector<qint64> m_unifiedLines;
    // Everything below is by line shown (by row when split).
    // Top of every line, and the total height at the end, for m_layoutWidth.
    std::vector<int> m_tops;
    // Every row's height (estimated until measured) and whether it is measured, for m_layoutWidth.
    std::vector<int> m_heights;
    std::vector<bool> m_measured;
    // The measured rows' cell heights, left and right: painting a row does not shape it again.
    std::vector<std::pair<int, int>> m_cellHeights;
    // The long cells' pieces, left and right, by row; made as the rows are measured or drawn.
    std::unordered_map<qsizetype, std::array<std::unique_ptr<theme::PieceLayout>, 2>> m_longCells;
    qsizetype m_measuredCount = 0;
    // Where the idle measuring goes on from.
    qsizetype m_nextToMeasure = 0;
    QTimer m_measureTimer;
    // The line font and its figures, for the estimates.
    QFont m_lineFont;
    int m_charWidth = 7;
    int m_lineHeight = 15;
    int m_lineSpacing = 15;
    int m_layoutWidth = -1;
    // The selection: one column, from the anchor row to the focus row.
    bool m_selectionRight = false;
    int m_anchorRow = -1;
    int m_focusRow = -1;
};

} // namespace cadrel::app
