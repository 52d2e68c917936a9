#pragma once

#include "core/diff/DiffRowData.h"

#include <QList>
#include <QWidget>

#include <vector>

namespace cadrel::app {

// The rows of a diff in two aligned columns: a one-character marker and the line in each, the
// removed side tinted red and the added side green. Long lines wrap inside their column. Row
// heights are worked out when the rows or the width change, and only the visible rows are painted,
// so long diffs scroll smoothly. Dragging selects whole lines of one column; Ctrl+C (or the
// context menu) copies them.
class DiffRowsCanvas : public QWidget {
    Q_OBJECT

public:
    explicit DiffRowsCanvas(QWidget* parent = nullptr);

    void setRows(const QList<core::DiffRowData>& rows);
    const QList<core::DiffRowData>& rows() const { return m_rows; }

    // The selected lines of the selected column, joined by line feeds; empty without a selection.
    QString selectedText() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void copyRequested(const QString& text);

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
    static Cell leftCell(const core::DiffRowData& row);
    static Cell rightCell(const core::DiffRowData& row);
    int columnTextWidth(int width) const;
    int cellHeight(const QString& text, int textWidth) const;
    void layoutRows(int width);
    int rowAt(int y) const;
    bool isSelected(qsizetype row, bool rightColumn) const;

    QList<core::DiffRowData> m_rows;
    // Top of every row, and the total height at the end, for m_layoutWidth.
    std::vector<int> m_tops;
    int m_layoutWidth = -1;
    // The selection: one column, from the anchor row to the focus row.
    bool m_selectionRight = false;
    int m_anchorRow = -1;
    int m_focusRow = -1;
};

} // namespace cadrel::app
