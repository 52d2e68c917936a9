#pragma once

#include <cstdint>
#include <vector>

namespace cadrel::core {

// The edit script of two sequences of interned lines, exactly as a walk back through the full
// longest-common-subsequence table gives it (equal lines first, then an addition whenever
// L[i-1][j] <= L[i][j-1], else a removal), computed without the table: each table row is held as a
// bit vector of its +0/+1 steps (Hyyrö's bit-parallel recurrence), every k-th row is kept as a
// checkpoint, and the rows of one block at a time are recomputed from its checkpoint during the walk.
//
// At an unequal cell L[i][j] is the larger of its two neighbours, so the walk's choice is the row's
// own step: a +0 step from column j-1 to j means L[i][j-1] = L[i][j] >= L[i-1][j] (an addition); a
// +1 step means L[i-1][j] = L[i][j] > L[i][j-1] (a removal).
class LcsWalk {
public:
    enum class Step : std::uint8_t { equal, added, removed };

    // Symbols are small non-negative integers (dense ids), below `symbolCount`.
    LcsWalk(const std::vector<int>& oldSymbols, const std::vector<int>& newSymbols, int symbolCount);

    // The steps from the top of the sequences to the bottom.
    std::vector<Step> steps();

private:
    using Word = std::uint64_t;

    void advanceRow(Word* row, int symbol);
    // Fills m_block with rows first+1 .. last, computed from the checkpoint of row `first`.
    void computeBlock(int first, int last);
    bool stepIsFlat(int row, int column) const;

    const std::vector<int>& m_old;
    const std::vector<int>& m_new;
    int m_words = 0;
    int m_blockRows = 1;
    // Positions of each symbol in the new sequence, grouped by symbol.
    std::vector<int> m_matchStart;
    std::vector<int> m_matches;
    std::vector<Word> m_scratch;
    // Row c·m_blockRows for every c, m_words words each.
    std::vector<Word> m_checkpoints;
    std::vector<Word> m_block;
    int m_blockFirst = 0;
};

} // namespace cadrel::core
