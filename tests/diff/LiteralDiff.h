/*
 * Gives the tests a slow but easily followed line diff to hold DiffEngine's rows against. Time and
 * memory grow with the product of the two line counts, so it suits inputs of test size. Its
 * choices on ties and its pairing rule are part of the expected result: changing them changes what
 * the tests demand.
 */
#pragma once

#include "core/diff/DiffRowData.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace cadrel::test {

// The line diff as first designed, kept word for word as the reference the fast engine must match:
// the whole (n + 1) × (m + 1) table, the walk back, the leftovers, the reversal and the pairing.
inline QList<core::DiffRowData> literalDiff(const QStringList& oldLines, const QStringList& newLines) {
    using Kind = core::DiffRowData::Kind;
    // Lines are compared in composed form (NFC), but the rows keep the original strings.
    const auto same = [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
    };
    const qsizetype n = oldLines.size();
    const qsizetype m = newLines.size();
    // L[i][j] is the length of the longest common subsequence of the first i old and first j new
    // lines; row and column 0 stay 0.
    std::vector<std::vector<int>> L(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = 0; j < m; ++j)
            L[i + 1][j + 1] =
                same(oldLines[i], newLines[j]) ? L[i][j] + 1 : std::max(L[i][j + 1], L[i + 1][j]);

    QList<core::DiffRowData> steps;
    qsizetype i = n;
    qsizetype j = m;
    while (i > 0 && j > 0) {
        if (same(oldLines[i - 1], newLines[j - 1])) {
            steps.append({Kind::equal, oldLines[i - 1], newLines[j - 1]});
            --i;
            --j;
        } else if (L[i - 1][j] <= L[i][j - 1]) {
            // A tie lands here too. As the steps are reversed later, additions taken first end up
            // after the removals.
            steps.append({Kind::added, std::nullopt, newLines[j - 1]});
            --j;
        } else {
            steps.append({Kind::removed, oldLines[i - 1], std::nullopt});
            --i;
        }
    }
    // At most one of these two loops runs, since the walk stops when either side is used up.
    for (; i > 0; --i)
        steps.append({Kind::removed, oldLines[i - 1], std::nullopt});
    for (; j > 0; --j)
        steps.append({Kind::added, std::nullopt, newLines[j - 1]});
    std::reverse(steps.begin(), steps.end());

    QList<core::DiffRowData> rows;
    for (qsizetype k = 0; k < steps.size();) {
        // Only a removal directly followed by an addition is joined: -p -q -r +s +t becomes -p -q
        // ~r/s +t.
        if (steps[k].kind == Kind::removed && k + 1 < steps.size() && steps[k + 1].kind == Kind::added) {
            rows.append({Kind::changed, steps[k].left, steps[k + 1].right});
            k += 2;
        } else {
            rows.append(steps[k]);
            k += 1;
        }
    }
    return rows;
}

} // namespace cadrel::test
