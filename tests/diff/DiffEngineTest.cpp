/*
 * Checks the line diff in two ways: against small cases with hand-written results, and against
 * literalDiff, a plain table version, on thousands of generated inputs. For the small cases,
 * letters() turns a short string into lines and picture() turns the resulting rows back into a
 * string, so a case reads as three strings. Texts with real line ends go through DiffEngine::lines
 * first. The random tests use fixed seeds, so a failing round comes up again on the next run.
 */
#include "core/diff/DiffEngine.h"
#include "tests/diff/LiteralDiff.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace cadrel::core;
using Kind = DiffRowData::Kind;

namespace {

QStringList letters(const char* text) {
    QStringList lines;
    // Empty parts are skipped, so an empty string gives no lines at all, and "_" is the way to
    // write an empty line.
    for (const QString& line : QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts))
        lines.append(line == QStringLiteral("_") ? QString() : line);
    return lines;
}

// A compact picture of rows: "=a", "+b", "-c", "~c/d".
QString picture(const QList<DiffRowData>& rows) {
    QStringList parts;
    for (const DiffRowData& row : rows) {
        switch (row.kind) {
        case Kind::equal:
            EXPECT_EQ(row.left.has_value(), true);
            EXPECT_EQ(row.right.has_value(), true);
            // Only the left text is shown, so a right side with another spelling does not appear
            // here; tests that care compare the rows themselves.
            parts.append(QStringLiteral("=") + *row.left);
            break;
        case Kind::added:
            EXPECT_FALSE(row.left.has_value());
            parts.append(QStringLiteral("+") + *row.right);
            break;
        case Kind::removed:
            EXPECT_FALSE(row.right.has_value());
            parts.append(QStringLiteral("-") + *row.left);
            break;
        case Kind::changed:
            parts.append(QStringLiteral("~") + *row.left + QStringLiteral("/") + *row.right);
            break;
        }
    }
    return parts.join(u' ');
}

} // namespace

TEST(DiffEngine, RowsOfTheDesignedCases) {
    struct Case {
        const char* oldLines;
        const char* newLines;
        const char* rows;
    };
    // Ties decide several of these. For "a b" against "b a" the walk starts at the end, where b
    // and a differ and both neighbouring table cells hold 1; a tie takes the addition, then b
    // matches, and a is left as removed: "-a =b +a". For "a1 a2" against "b1 b2" nothing matches,
    // so all removals come before all additions and only the touching pair a2/b1 becomes a change.
    const Case cases[] = {
        {"", "", ""},
        {"", "a b", "+a +b"},
        {"a b", "", "-a -b"},
        {"a b c", "a b c", "=a =b =c"},
        {"a", "b", "~a/b"},
        {"x a y", "x b y", "=x ~a/b =y"},
        {"a1 a2", "b1 b2", "-a1 ~a2/b1 +b2"},
        {"a b c", "a c", "=a -b =c"},
        {"a c", "a b c", "=a +b =c"},
        {"a b", "b a", "-a =b +a"},
        // A run of three removals and two additions: r - 1 removed, one changed, a - 1 added.
        {"x p q r y", "x s t y", "=x -p -q ~r/s +t =y"},
        {"x p y", "x s t u y", "=x ~p/s +t +u =y"},
        {"x p q y", "x y", "=x -p -q =y"},
        // A common prefix is not trimmed: the walk pairs the last copy of a.
        {"a a", "a", "-a =a"},
    };
    for (const Case& c : cases) {
        const auto rows = DiffEngine::diff(letters(c.oldLines), letters(c.newLines));
        EXPECT_EQ(picture(rows), QString::fromUtf8(c.rows)) << c.oldLines << " | " << c.newLines;
        // Compares whole rows, including the right-hand texts of equal rows that the picture
        // leaves out.
        EXPECT_EQ(rows, cadrel::test::literalDiff(letters(c.oldLines), letters(c.newLines)));
    }
}

TEST(DiffEngine, SplitsAtEveryLineEndACrLfCountingAsOne) {
    // An empty text is one empty line, not zero lines, and a final line end adds an empty line
    // after it.
    EXPECT_EQ(DiffEngine::lines(""), QStringList{""});
    EXPECT_EQ(DiffEngine::lines("a\n"), (QStringList{"a", ""}));
    EXPECT_EQ(DiffEngine::lines(" a\r\n\tb \n\n"), (QStringList{" a", "\tb ", "", ""}));
    // Only the CR directly before the LF belongs to the line end. The one before it, and the CR at
    // the end of the text, stay in their lines.
    EXPECT_EQ(DiffEngine::lines("a\r\r\nb\r"), (QStringList{"a\r", "b\r"}));
}

TEST(DiffEngine, TextsSplitIntoLines) {
    const auto diffTexts = [](const QString& a, const QString& b) {
        return picture(DiffEngine::diff(DiffEngine::lines(a), DiffEngine::lines(b)));
    };
    // Both texts become one empty line, so the result is a single equal row with no text, unlike
    // the empty row list that two empty line lists give.
    EXPECT_EQ(diffTexts("", ""), "=");
    EXPECT_EQ(diffTexts("a\n", "a"), "=a -");
    EXPECT_EQ(diffTexts("", "a"), "~/a");
    // A CR that ends no line and case count; canonical equivalents are equal and keep their own spelling per
    // side.
    EXPECT_EQ(diffTexts("a\r", "a"), "~a\r/a");
    // Only the line ends changed: the lines are the same.
    EXPECT_EQ(diffTexts("a\r\nb\r\n", "a\nb\n"), "=a =b =");
    EXPECT_EQ(diffTexts("A", "a"), "~A/a");
    // The same word with é as one character and as e plus a combining accent. The row must be
    // equal while each side keeps the characters it was given.
    const QString composed = QString::fromUtf8("caf\u00e9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    const auto rows = DiffEngine::diff({composed}, {decomposed});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kind, Kind::equal);
    EXPECT_EQ(rows[0].left, composed);
    EXPECT_EQ(rows[0].right, decomposed);
}

TEST(DiffEngine, PlainTextForm) {
    EXPECT_EQ(DiffEngine::plainText({}), "");
    const QList<DiffRowData> rows{
        {Kind::equal, "", ""},
        {Kind::equal, "same", "same"},
        {Kind::added, std::nullopt, "new"},
        {Kind::removed, "old", std::nullopt},
        {Kind::changed, "before", "after"},
    };
    // Equal rows get two spaces, even when empty, a changed row takes two lines, and no line break
    // follows the last row.
    EXPECT_EQ(DiffEngine::plainText(rows), "  \n  same\n+ new\n- old\n- before\n+ after");
    EXPECT_EQ(DiffEngine::plainText(DiffEngine::diff({"a", "b"}, {"a", "b"})), "  a\n  b");
}

// Small alphabets make ties and repeated lines common, which is where a fast engine would drift
// from the table's choices.
TEST(DiffEngine, MatchesTheLiteralTableOnRandomInputs) {
    QRandomGenerator random(20261212);
    const QStringList alphabet{"a", "b", "c", "d", QString::fromUtf8("\u00e9"), QString::fromUtf8("e\u0301"),
                               ""};
    for (int round = 0; round < 5000; ++round) {
        // bounded() excludes its limit, so this gives 2 to 7 symbols, taken from the front of the
        // alphabet. The two spellings of é meet only from 6 symbols on, and the empty line needs
        // all 7.
        const int symbols = 2 + random.bounded(alphabet.size() - 1);
        const auto randomLines = [&](int maxLines) {
            QStringList lines;
            const int count = random.bounded(maxLines + 1);
            for (int k = 0; k < count; ++k)
                lines.append(alphabet[random.bounded(symbols)]);
            return lines;
        };
        const QStringList a = randomLines(round < 4000 ? 12 : 150);
        // About a third of the rounds start from a copy of a, so that nearly equal inputs are
        // covered too.
        QStringList b = random.bounded(3) == 0 ? a : randomLines(round < 4000 ? 12 : 150);
        // Redraws one line of an identical pair; the draw may pick the same symbol again. Empty
        // lists are left alone, as they have no index to draw.
        if (b == a && !b.isEmpty())
            b[random.bounded(b.size())] = alphabet[random.bounded(symbols)];
        ASSERT_EQ(DiffEngine::diff(a, b), cadrel::test::literalDiff(a, b))
            << "round " << round << ": " << a.join(',').toStdString() << " | " << b.join(',').toStdString();
    }
}

// Long enough that the walk crosses many checkpoint blocks and several words per row.
TEST(DiffEngine, MatchesTheLiteralTableAcrossBlocks) {
    QRandomGenerator random(7);
    for (int round = 0; round < 6; ++round) {
        QStringList a;
        // The first three rounds use 4 different values, so lines repeat heavily; the others use
        // 300, so matches are sparse.
        for (int k = 0; k < 700; ++k)
            a.append(QString::number(random.bounded(round < 3 ? 4 : 300)));
        QStringList b = a;
        for (int edit = 0; edit < 60; ++edit) {
            // At most 60 of the 700 lines can be removed, so b never runs empty and there is
            // always an index to draw.
            const int at = random.bounded(b.size());
            switch (random.bounded(3)) {
            case 0:
                b.removeAt(at);
                break;
            case 1:
                b.insert(at, QString::number(random.bounded(500)));
                break;
            default:
                b[at] = QString::number(random.bounded(500));
            }
        }
        ASSERT_EQ(DiffEngine::diff(a, b), cadrel::test::literalDiff(a, b)) << "round " << round;
    }
}
