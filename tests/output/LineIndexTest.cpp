/*
 * Compares a line index with line starts found by a plain scan of the same bytes. Each text is
 * indexed twice, once in a single pass and once by extending an index as the text grows, and both
 * must give the same line starts, line numbers and longest line.
 */
#include "core/output/LineIndex.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

using cadrel::core::LineIndex;

namespace {

// Line starts found the plain way.
QList<qsizetype> startsOf(const QByteArray& text) {
    // The first line starts at 0 even in an empty text, so the count is one more than the number
    // of breaks. "a\nbc\n" gives 0, 2 and 5, the last being an empty line at the end.
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == '\n')
            starts.append(i + 1);
    return starts;
}

QByteArray linesOf(int count, int longEvery = 0) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const qsizetype length = longEvery && i % longEvery == 0 ? 3 * LineIndex::kStrideCharacters : i % 7;
        text += QByteArray(length, char('a' + i % 26)) + '\n';
    }
    return text;
}

// A failed ASSERT leaves only this helper; the calling test goes on with its next check.
void expectMatches(const LineIndex& index, const QByteArray& text, const char* name) {
    const QList<qsizetype> starts = startsOf(text);
    ASSERT_EQ(index.lineCount(), starts.size()) << name;
    qsizetype longest = 0;
    for (qsizetype line = 0; line < starts.size(); ++line) {
        // The end is the position of the line's break, or the end of the text for the last line,
        // so the break does not count towards the length.
        const qsizetype end = line + 1 < starts.size() ? starts.at(line + 1) - 1 : text.size();
        longest = std::max(longest, end - starts.at(line));
        ASSERT_EQ(index.lineStart(text, line), starts.at(line)) << name << " line " << line;
        // The line's first and last positions, and the break that ends it.
        for (qsizetype position : {starts.at(line), std::max(starts.at(line), end - 1), end})
            ASSERT_EQ(index.lineOf(text, position), line) << name << " position " << position;
    }
    EXPECT_EQ(index.longestLine(), longest) << name;
}

} // namespace

TEST(LineIndex, FindsEveryLineStartAndTheLineOfEveryPosition) {
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty", QByteArray()},
        {"one line", "abc"},
        {"only breaks", "\n\n\n"},
        {"trailing break", "a\nbc\n"},
        {"many short lines", linesOf(1000)},
        {"long lines among short ones", linesOf(200, 40)},
    };
    for (const auto& c : cases) {
        expectMatches(LineIndex::of(c.text), c.text, c.name);

        // Indexed as it grew, in uneven pieces that split lines, it is the same index.
        LineIndex grown;
        // The ends run 0, 1, 2, 3, 5, 7, 10, 14 and so on. Each call passes the whole text so far,
        // not just the new piece.
        for (qsizetype end = 0; end < c.text.size(); end += 1 + end / 3)
            grown.extend(QByteArrayView(c.text).first(end));
        // The loop stops short of the full size, so this call brings in the rest; for the empty
        // text it is the only one.
        grown.extend(c.text);
        expectMatches(grown, c.text, c.name);
    }
}
