/*
 * Keeps the block heights in a plain list beside a Fenwick tree of their running sums. A changed
 * height enters the tree as a difference and replace() rebuilds it whole, so positions are read
 * from sums without walking the list. Negative heights are stored as 0.
 */
#include "app/outputs/BlockHeightMap.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace cadrel::app {

void BlockHeightMap::replace(qsizetype keep, const QList<int>& heights) {
    keep = std::clamp<qsizetype>(keep, 0, std::min(m_heights.size(), heights.size()));
    m_heights.resize(keep);
    m_measured.resize(keep);
    for (qsizetype i = keep; i < heights.size(); ++i) {
        m_heights.append(std::max(0, heights.at(i)));
        m_measured.append(false);
    }
    rebuildTree();
}

int BlockHeightMap::setEstimate(qsizetype index, int height) {
    const int delta = std::max(0, height) - m_heights.at(index);
    m_heights[index] += delta;
    m_measured[index] = false;
    add(index, delta);
    return delta;
}

int BlockHeightMap::setMeasured(qsizetype index, int height) {
    // setEstimate() clears the measured flag, so the flag is set after it.
    const int delta = setEstimate(index, height);
    m_measured[index] = true;
    return delta;
}

void BlockHeightMap::forgetMeasurements() {
    std::fill(m_measured.begin(), m_measured.end(), false);
}

void BlockHeightMap::rebuildTree() {
    const qsizetype n = m_heights.size();
    m_tree.fill(0, n + 1);
    for (qsizetype i = 1; i <= n; ++i) {
        m_tree[i] += m_heights.at(i - 1) + m_spacing;
        // Node i is complete once reached, as its children have smaller indices: node 1 feeds node
        // 2, which then feeds node 4.
        const qsizetype parent = i + (i & -i);
        if (parent <= n)
            m_tree[parent] += m_tree.at(i);
    }
}

void BlockHeightMap::add(qsizetype index, int delta) {
    if (delta == 0)
        return;
    for (qsizetype i = index + 1; i < m_tree.size(); i += i & -i)
        m_tree[i] += delta;
}

int BlockHeightMap::top(qsizetype index) const {
    qint64 sum = 0;
    for (qsizetype i = std::min(index, m_heights.size()); i > 0; i -= i & -i)
        sum += m_tree.at(i);
    return int(std::min<qint64>(sum, std::numeric_limits<int>::max()));
}

int BlockHeightMap::total() const {
    // The tree counts the spacing below the last block too, which is taken off here.
    return m_heights.isEmpty() ? 0 : top(m_heights.size()) - m_spacing;
}

qsizetype BlockHeightMap::indexAt(int y) const {
    const qsizetype n = m_heights.size();
    if (n == 0)
        return -1;
    // The largest count of leading blocks whose extents all end at or before y.
    qsizetype position = 0;
    qint64 remaining = y;
    // Halving steps walk down the tree. With heights 10, 20, 30 and spacing 5, y = 15 skips node 2
    // (40), takes node 1 (15) and gives block 1.
    for (qsizetype step = std::bit_floor(quint64(n)); step > 0; step >>= 1) {
        const qsizetype next = position + step;
        if (next <= n && m_tree.at(next) <= remaining) {
            position = next;
            remaining -= m_tree.at(next);
        }
    }
    return std::min(position, n - 1);
}

} // namespace cadrel::app
