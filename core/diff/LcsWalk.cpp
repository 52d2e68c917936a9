#include "core/diff/LcsWalk.h"

#include <algorithm>
#include <cmath>

namespace cadrel::core {

LcsWalk::LcsWalk(const std::vector<int>& oldSymbols, const std::vector<int>& newSymbols, int symbolCount)
    : m_old(oldSymbols), m_new(newSymbols) {
    const int n = int(m_old.size());
    const int m = int(m_new.size());
    m_words = (m + 63) / 64;
    // √n rows per block balances the checkpoints kept against the block recomputed.
    m_blockRows = std::max(16, int(std::sqrt(double(n))));

    m_matchStart.assign(size_t(symbolCount) + 1, 0);
    for (int symbol : m_new)
        ++m_matchStart[size_t(symbol) + 1];
    for (size_t s = 1; s < m_matchStart.size(); ++s)
        m_matchStart[s] += m_matchStart[s - 1];
    m_matches.resize(size_t(m));
    std::vector<int> fill(m_matchStart.begin(), m_matchStart.end() - 1);
    for (int j = 0; j < m; ++j)
        m_matches[size_t(fill[size_t(m_new[size_t(j)])]++)] = j;
    m_scratch.assign(size_t(m_words), 0);
}

// One step of the recurrence V' = (V + (V & M)) | (V & ~M), where M marks the columns whose line
// equals this row's line. Words below the first match do not change, and above the last match a
// word changes only while a carry runs, so the loop starts and stops there.
void LcsWalk::advanceRow(Word* row, int symbol) {
    const int begin = m_matchStart[size_t(symbol)];
    const int end = m_matchStart[size_t(symbol) + 1];
    if (begin == end)
        return;
    for (int k = begin; k < end; ++k) {
        const int column = m_matches[size_t(k)];
        m_scratch[size_t(column >> 6)] |= Word(1) << (column & 63);
    }
    const int firstWord = m_matches[size_t(begin)] >> 6;
    const int lastWord = m_matches[size_t(end - 1)] >> 6;
    Word carry = 0;
    for (int w = firstWord; w < m_words; ++w) {
        if (w > lastWord && carry == 0)
            break;
        const Word v = row[w];
        const Word u = v & m_scratch[size_t(w)];
        const Word t = v + u;
        const Word s = t + carry;
        carry = Word(t < v) | Word(s < t);
        row[w] = s | (v & ~u);
    }
    for (int k = begin; k < end; ++k)
        m_scratch[size_t(m_matches[size_t(k)] >> 6)] = 0;
}

void LcsWalk::computeBlock(int first, int last) {
    const size_t words = size_t(m_words);
    m_block.resize(size_t(last - first) * words);
    auto previous = m_checkpoints.begin() + std::ptrdiff_t(size_t(first / m_blockRows) * words);
    for (int r = first + 1; r <= last; ++r) {
        auto slot = m_block.begin() + std::ptrdiff_t(size_t(r - first - 1) * words);
        std::copy_n(previous, words, slot);
        advanceRow(&*slot, m_old[size_t(r - 1)]);
        previous = slot;
    }
    m_blockFirst = first;
}

// Bit j-1 of row i's vector is set when L[i][j] = L[i][j-1].
bool LcsWalk::stepIsFlat(int row, int column) const {
    const size_t offset = size_t(row - m_blockFirst - 1) * size_t(m_words);
    const int bit = column - 1;
    return (m_block[offset + size_t(bit >> 6)] >> (bit & 63)) & 1;
}

std::vector<LcsWalk::Step> LcsWalk::steps() {
    int i = int(m_old.size());
    int j = int(m_new.size());
    std::vector<Step> steps;
    steps.reserve(size_t(i + j));

    if (i > 0 && j > 0) {
        std::vector<Word> row(size_t(m_words), ~Word(0));
        m_checkpoints.clear();
        for (int r = 0; r < i; ++r) {
            if (r % m_blockRows == 0)
                m_checkpoints.insert(m_checkpoints.end(), row.begin(), row.end());
            advanceRow(row.data(), m_old[size_t(r)]);
        }
    }

    int validUntil = -1;
    while (i > 0 && j > 0) {
        if (i > validUntil || i <= m_blockFirst) {
            computeBlock(((i - 1) / m_blockRows) * m_blockRows, i);
            validUntil = i;
        }
        if (m_old[size_t(i - 1)] == m_new[size_t(j - 1)]) {
            steps.push_back(Step::equal);
            --i;
            --j;
        } else if (stepIsFlat(i, j)) {
            steps.push_back(Step::added);
            --j;
        } else {
            steps.push_back(Step::removed);
            --i;
        }
    }
    steps.insert(steps.end(), size_t(i), Step::removed);
    steps.insert(steps.end(), size_t(j), Step::added);
    std::reverse(steps.begin(), steps.end());
    return steps;
}

} // namespace cadrel::core
