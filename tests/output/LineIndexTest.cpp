#include "core/output/LineIndex.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

using cadrel::core::LineIndex;

namespace {

// Line starts found the plain way.
QList<qsizetype> startsOf(const QString& text) {
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('\n'))
            starts.append(i + 1);
    return starts;
}

QString linesOf(int count, int longEvery = 0) {
    QString text;
    for (int i = 0; i < count; ++i) {
        const qsizetype length = longEvery && i % longEvery == 0 ? 3 * LineIndex::kStrideCharacters : i % 7;
        text += QString(length, QLatin1Char('a' + i % 26)) + QLatin1Char('\n');
    }
    return text;
}

void expectMatches(const LineIndex& index, const QString& text, const char* name) {
    const QList<qsizetype> starts = startsOf(text);
    ASSERT_EQ(index.lineCount(), starts.size()) << name;
    qsizetype longest = 0;
    for (qsizetype line = 0; line < starts.size(); ++line) {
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
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"one line", QStringLiteral("abc")},
        {"only breaks", QStringLiteral("\n\n\n")},
        {"trailing break", QStringLiteral("a\nbc\n")},
        {"many short lines", linesOf(1000)},
        {"long lines among short ones", linesOf(200, 40)},
    };
    for (const auto& c : cases) {
        expectMatches(LineIndex::of(c.text), c.text, c.name);

        // Indexed as it grew, in uneven pieces that split lines, it is the same index.
        LineIndex grown;
        for (qsizetype end = 0; end < c.text.size(); end += 1 + end / 3)
            grown.extend(QStringView(c.text).left(end));
        grown.extend(c.text);
        expectMatches(grown, c.text, c.name);
    }
}
