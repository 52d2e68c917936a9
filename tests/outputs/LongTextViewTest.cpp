// The long text view reads like any read-only text: the keyboard moves and selects, characters of
// every width are hit where they are painted, and assistive technologies see a read-only text.
#include "app/outputs/LongTextView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

using cadrel::app::LongTextView;

namespace {

// The default modifier lets a plain key press be written as one value in the case tables.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Joins without a trailing break, so callers add their own before appending another line.
QString numberedLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Each case plays a list of keys on a fresh view, whose cursor starts at position 0, and compares
// the text left selected. Moves without Shift place the anchor, and moves with Shift extend the
// selection from it. In "Up keeps the column", Down and Right put the anchor at column 1 of the
// second line, position 8, and Shift+Up goes to position 1, which selects "ine 0", the break and
// "l".
TEST(LongTextView, TheKeyboardMovesTheCursorAndShiftSelects) {
    const QString text = numberedLines(200) + QLatin1Char('\n') + QString(500, QLatin1Char('w'));
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const struct {
        const char* name;
        QList<Key> keys;
        QString selected;
    } cases[] = {
        {"Shift+Right", {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, QStringLiteral("li")},
        {"Shift+End", {{Qt::Key_End, shift}}, QStringLiteral("line 0")},
        {"across a line break",
         {{Qt::Key_End}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}},
         QStringLiteral("\nl")},
        {"Shift+Down", {{Qt::Key_Down}, {Qt::Key_Down, shift}}, QStringLiteral("line 1\n")},
        {"Up keeps the column",
         {{Qt::Key_Down}, {Qt::Key_Right}, {Qt::Key_Up, shift}},
         QStringLiteral("ine 0\nl")},
        {"Shift+Left back over a break", {{Qt::Key_Down}, {Qt::Key_Left, shift}}, QStringLiteral("\n")},
        {"Ctrl+Shift+End", {{Qt::Key_End, Qt::ControlModifier | shift}}, text},
        {"Ctrl+End then Shift+Home",
         {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up}, {Qt::Key_Home, shift}},
         QStringLiteral("line 199")},
        {"Shift+Home back from the end",
         {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, shift}},
         QString(500, QLatin1Char('w'))},
        {"a move without Shift drops the selection", {{Qt::Key_Right, shift}, {Qt::Key_Right}}, QString()},
    };
    for (const auto& c : cases) {
        // A new view for each case keeps the cursor and selection of one from leaking into the
        // next.
        LongTextView view;
        view.resize(400, 300);
        view.show();
        view.setText(text);
        view.setFocus();
        for (const Key& key : c.keys)
            QTest::keyClick(&view, key.key, key.modifiers);
        EXPECT_EQ(view.selectedText(), c.selected) << c.name;
    }
}

// Follows one cursor through paging and then jumps to both ends, checking the scroll bars as well
// as the position. The steps share one view, so each depends on where the last one left the
// cursor.
TEST(LongTextView, PagingAndJumpingScrollTheCursorIntoView) {
    const QString text = numberedLines(1000) + QLatin1Char('\n') + QString(2000, QLatin1Char('w'));
    LongTextView view;
    view.resize(400, 300);
    view.show();
    view.setText(text);
    // Whole lines that fit in the viewport; the division drops a partly shown last line. The page
    // size below is checked against this count, which has to exceed 3 for the bounds to mean
    // anything.
    const qsizetype shownLines = view.viewport()->height() / view.lineHeight();
    ASSERT_GT(shownLines, 3);

    QTest::keyClick(&view, Qt::Key_PageDown, Qt::ShiftModifier);
    // Selecting from the very start makes the number of line breaks in the selection equal the
    // number of lines the cursor moved.
    const qsizetype paged = view.selectedText().count(QLatin1Char('\n'));
    EXPECT_GE(paged, shownLines - 2) << "about a screen at a time";
    EXPECT_LE(paged, shownLines);
    QTest::keyClick(&view, Qt::Key_PageDown);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_GT(view.firstVisibleLine(), 0) << "the view follows the cursor";
    QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText().count(QLatin1Char('\n')), 2 * paged);

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition(), text.size());
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_GT(view.horizontalScrollBar()->value(), 0) << "the end of a long last line is in view";
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);

    // A line of tabs is wider than its length: its end is reached all the same.
    view.setText(QString(300, QLatin1Char('\t')) + QStringLiteral("end"));
    QTest::keyClick(&view, Qt::Key_End);
    // Each tab starts on a tab stop here, so it fills kTabWidth spaces in full. The right edge of
    // the visible area, scroll offset plus viewport width, has to lie at or beyond the sum of all
    // 300.
    const int tabs = 300 * LongTextView::kTabWidth * view.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    EXPECT_GE(view.horizontalScrollBar()->value() + view.viewport()->width(), tabs)
        << "the end of the line is in view";
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
}

// Checks each click from both sides: Shift+Right must select the character clicked, and Shift+Home
// must then select just what precedes it on the line. A tab runs to the next stop, so "ab" and a
// tab together are as wide as kTabWidth spaces, not two characters more. An emoji takes two UTF-16
// units, and the selection must hold both.
TEST(LongTextView, ClicksHitTheCharacterPaintedThereWhateverItsWidth) {
    // A click a little inside a character's left half lands before it; Shift+Right then selects it.
    const struct {
        const char* name;
        QString line;
        QString before; // the characters before the one clicked, as they are painted
        QString expected;
    } cases[] = {
        {"after a tab", QStringLiteral("\tb"), QString(LongTextView::kTabWidth, QLatin1Char(' ')),
         QStringLiteral("b")},
        {"after text and a tab", QStringLiteral("ab\tc"), QString(LongTextView::kTabWidth, QLatin1Char(' ')),
         QStringLiteral("c")},
        {"after wide characters", QStringLiteral("中文字x"), QStringLiteral("中文字"), QStringLiteral("x")},
        {"after an emoji", QStringLiteral("😀😀y"), QStringLiteral("😀😀"), QStringLiteral("y")},
        {"a wide character, whole", QStringLiteral("ab中c"), QStringLiteral("ab"), QStringLiteral("中")},
        {"an emoji, whole", QStringLiteral("aé😀b"), QStringLiteral("aé"), QStringLiteral("😀")},
    };
    for (const auto& c : cases) {
        LongTextView view;
        view.setFont(QFont(QStringLiteral("monospace"), 12));
        view.resize(500, 200);
        view.show();
        view.setText(QStringLiteral("first line\n") + c.line);
        // The font's own advance of the preceding characters gives the left edge of the target,
        // and one pixel more falls inside its left half.
        const int x = LongTextView::kMargin + view.fontMetrics().horizontalAdvance(c.before) + 1;
        // One and a half line heights below the margin is the middle of the second line. The line
        // above it lets a wrong row or a selection running past the line start show up.
        const int y = LongTextView::kMargin + view.lineHeight() * 3 / 2;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(view.selectedText(), c.expected) << c.name;
        // The anchor is still where the click landed, so the selection flips to the text before
        // it: for "ab中c" it changes from "中" to "ab".
        QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
        EXPECT_EQ(view.selectedText(), c.line.left(c.line.indexOf(c.expected))) << c.name;
    }
}

TEST(LongTextView, IsAReadOnlyTextToAssistiveTechnologies) {
    LongTextView view;
    view.setAccessibleName(QStringLiteral("JSON output"));
    view.show();
    view.setText(QStringLiteral("alpha\nbeta"));
    // Qt's accessibility cache owns the returned interface, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("JSON output"));
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    // The line break counts as a character: 5 + 1 + 4 = 10. "beta" therefore starts at offset 6,
    // and the end offset 10 is exclusive.
    EXPECT_EQ(text->characterCount(), 10);
    EXPECT_EQ(text->text(6, 10), QStringLiteral("beta"));
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    // Starting from -1, which is no valid offset, makes a call that leaves these untouched fail
    // the comparison.
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    // Shift+End from the start covers "alpha", offsets 0 to 5 without the break, and the reported
    // cursor sits at the moving end.
    EXPECT_EQ(std::pair(start, end), std::pair(0, 5));
    EXPECT_EQ(text->cursorPosition(), 5);
}
