#pragma once

#include <QList>

namespace cadrel::app {

// The heights of a long column of blocks of which only a few are built at a time: each block has
// an estimated height until it is measured, and the column answers where a block starts and which
// block lies at a position, both in logarithmic time however long the column is (a Fenwick tree
// over the heights), so correcting one height as it is measured never walks the whole column.
// Blocks are `spacing` apart; positions start at 0 with the first block's top.
class BlockHeightMap {
public:
    explicit BlockHeightMap(int spacing = 0) : m_spacing(spacing) {}

    // Keeps the first `keep` blocks (heights and whether measured) and makes the column
    // `heights.size()` long, the new blocks taking the given estimates.
    void replace(qsizetype keep, const QList<int>& heights);
    qsizetype size() const { return m_heights.size(); }

    int height(qsizetype index) const { return m_heights.at(index); }
    bool isMeasured(qsizetype index) const { return m_measured.at(index); }
    // Sets a block's height; returns by how much it changed.
    int setEstimate(qsizetype index, int height);
    int setMeasured(qsizetype index, int height);
    // Every block estimated again (the column's width changed).
    void forgetMeasurements();

    int top(qsizetype index) const;
    int bottom(qsizetype index) const { return top(index) + height(index); }
    // The whole column, from the first block's top to the last one's bottom.
    int total() const;
    // The block whose extent (including the spacing below it) holds `y`, clamped to the column;
    // -1 when it is empty.
    qsizetype indexAt(int y) const;

private:
    void add(qsizetype index, int delta);
    void rebuildTree();

    int m_spacing;
    QList<int> m_heights;
    QList<bool> m_measured;
    // Fenwick tree over height + spacing, 1-based.
    QList<qint64> m_tree;
};

} // namespace cadrel::app
