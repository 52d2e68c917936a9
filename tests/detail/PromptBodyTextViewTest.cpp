// The body view's placeholder marking, caret keeping and font changes.
#include "app/detail/PromptBodyTextView.h"
#include "app/detail/PromptTextPanel.h"
#include "app/detail/VariableHighlighter.h"
#include "core/store/CachedPrompt.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <random>

namespace cadrel::test {
namespace {

// The marked ranges of one line, as (start, length).
QList<QPair<int, int>> marks(const QTextBlock& block) {
    QList<QPair<int, int>> ranges;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.fontWeight() == QFont::DemiBold)
            ranges.append({range.start, range.length});
    return ranges;
}

struct MarkCase {
    const char* text;
    QList<QPair<int, int>> expected;
};

class PlaceholderMarkingTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(PlaceholderMarkingTest, MarksWholePlaceholders) {
    app::PromptBodyTextView view;
    view.setText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(marks(view.editor()->document()->firstBlock()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaceholderMarkingTest,
                         ::testing::Values(MarkCase{"Hi {{name}}!", {{3, 8}}},
                                           // Two placeholders back to back: both marked (adjacent runs join).
                                           MarkCase{"{{a}}{{b}}", {{0, 10}}},
                                           MarkCase{"{{a}} {{b}}", {{0, 5}, {6, 5}}},
                                           MarkCase{"open {{name", {}}, MarkCase{"empty {{}}", {}},
                                           MarkCase{"brace {{a}b}}", {}},
                                           MarkCase{"{{ spaced name }}", {{0, 17}}}, MarkCase{"none", {}}));

// The placeholders are found by hand: they must be what the placeholder pattern matches, on the
// awkward texts below and on many short texts made of braces, letters and line breaks.
TEST(VariableHighlighterTest, PlaceholdersAreWhatThePatternMatches) {
    const QRegularExpression pattern(QStringLiteral("\\{\\{([^}]+)\\}\\}"));
    using Spans = QList<QPair<int, int>>;
    const auto matched = [&](const QString& text) {
        Spans spans;
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            spans.append({int(match.capturedStart()), int(match.capturedEnd())});
        }
        return spans;
    };
    const auto found = [](const QString& text) {
        Spans spans;
        for (const app::VariableHighlighter::Range& range : app::VariableHighlighter::placeholders(text))
            spans.append({range.start, range.end});
        return spans;
    };
    QStringList texts = {"",          "{{",        "}}",          "{{}}",       "{{{a}}",   "{{a}}}",
                         "{{{{a}}}}", "{{a}b}}",   "{{a\n}}",     "{{a}}{{b}}", "{{a}} {{", "{{a}",
                         "{ {a}}",    "{{ }}",     "}}{{a}}",     "{{{}}}",     "{{a}}}}",  "{{\n\n}}",
                         "{{a{{b}}",  "x{{a}}y{{", "{{a}}{{}}b}}"};
    std::mt19937 random(20261213);
    const QString alphabet = QStringLiteral("{{}}a\n");
    for (int i = 0; i < 3000; ++i) {
        QString text;
        for (int n = int(random() % 24); n > 0; --n)
            text += alphabet[int(random() % alphabet.size())];
        texts.append(text);
    }
    for (const QString& text : std::as_const(texts))
        EXPECT_EQ(found(text), matched(text)) << text.toStdString();
}

// The marks of every line of the view's text.
QList<QList<QPair<int, int>>> lineMarks(const app::PromptBodyTextView& view) {
    QList<QList<QPair<int, int>>> lines;
    for (QTextBlock block = view.editor()->document()->firstBlock(); block.isValid(); block = block.next())
        lines.append(marks(block));
    return lines;
}

using Lines = QList<QList<QPair<int, int>>>;

TEST(PromptBodyTextViewTest, PlaceholdersOverLineBreaksAreMarkedOnEveryLine) {
    const struct {
        const char* text;
        Lines expected;
    } cases[] = {
        {"Dear {{first\nname}}, hi", {{{5, 7}}, {{0, 6}}}},
        {"{{a\n\nb}} {{c}}", {{{0, 3}}, {}, {{0, 3}, {4, 5}}}},
        // A "}" on the way ends the attempt, as on one line.
        {"{{a\nb}c}}", {{}, {}}},
        {"open {{\nnever closed", {{}, {}}},
    };
    for (const auto& c : cases) {
        app::PromptBodyTextView view;
        view.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(lineMarks(view), c.expected) << c.text;
    }
}

TEST(PromptBodyTextViewTest, AnEditOnOneLineRemarksThePlaceholderItCompletesOrBreaks) {
    app::PromptBodyTextView view;
    view.setEditable(true);
    view.setText("Hello {{who\nis there");
    EXPECT_EQ(lineMarks(view), (Lines{{}, {}}));
    QTextCursor cursor(view.editor()->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText("}}");
    EXPECT_EQ(lineMarks(view), (Lines{{{6, 5}}, {{0, 10}}}));
    cursor.setPosition(9);
    cursor.insertText("}");
    EXPECT_EQ(lineMarks(view), (Lines{{}, {}}));
}

TEST(PromptBodyTextViewTest, ReplacingTheTextKeepsTheCaret) {
    app::PromptBodyTextView view;
    view.setText("0123456789");
    QTextCursor cursor = view.editor()->textCursor();
    cursor.setPosition(6);
    view.editor()->setTextCursor(cursor);
    view.setText("abcdefghijkl");
    EXPECT_EQ(view.editor()->textCursor().position(), 6);
    EXPECT_FALSE(view.editor()->textCursor().hasSelection());
    view.setText("abc");
    EXPECT_EQ(view.editor()->textCursor().position(), 3);
}

TEST(PromptBodyTextViewTest, FontSizeChangesKeepTextAndMarks) {
    app::PromptBodyTextView view;
    view.setText("Use {{x}}");
    view.setFontSize(20);
    EXPECT_EQ(view.editor()->font().pointSizeF(), 20);
    EXPECT_EQ(view.text(), "Use {{x}}");
    EXPECT_EQ(marks(view.editor()->document()->firstBlock()), (QList<QPair<int, int>>{{4, 5}}));
    view.setFontSize(0); // 0 means the default
    EXPECT_EQ(view.fontSize(), 14);
}

// A long text is marked where the reader looks, so showing it costs what a screen costs.
TEST(PromptBodyTextViewTest, LongTextsAreMarkedWhereTheyAreSeen) {
    app::PromptBodyTextView view;
    view.resize(600, 400);
    view.show();
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("line %1 with {{v}}\n").arg(i);
    view.setText(text);
    const QTextBlock first = view.editor()->document()->firstBlock();
    // Marking waits for the text's first paint, so no turn of the open holds both.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !marks(first).isEmpty(); }, 10000))
        << "the visible part is marked once painted";
    const QTextBlock last = view.editor()->document()->findBlockByNumber(4999);
    EXPECT_TRUE(marks(last).isEmpty());
    QScrollBar* bar = view.editor()->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_FALSE(marks(last).isEmpty()) << "scrolled into view";
    bar->setValue(bar->maximum() / 2);
    const QTextBlock middle = view.editor()->cursorForPosition(QPoint(0, 0)).block();
    EXPECT_FALSE(marks(middle).isEmpty());
}

// Only what the screen shows is marked when a long text goes in, so every block on screen must be:
// at once, with the last line cut at several heights, after a page down, among lines that wrap, in
// a taller view and at a smaller font.
TEST(PromptBodyTextViewTest, EveryBlockOnScreenOfALongTextIsMarked) {
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += i >= 2000 && i % 5 == 2 ? QStringLiteral("{{v}} wraps %1 ").arg(i).repeated(10) + u'\n'
                                        : QStringLiteral("{{v}} line %1\n").arg(i);
    for (int height = 300; height < 330; height += 3) {
        app::PromptBodyTextView view;
        view.resize(500, height);
        view.show();
        view.setText(text);
        QPlainTextEdit* edit = view.editor();
        QTextDocument* document = edit->document();
        const auto unmarkedOnScreen = [&] {
            const int first = edit->cursorForPosition(QPoint(0, 0)).blockNumber();
            const int last = edit->cursorForPosition(QPoint(0, edit->viewport()->height() - 1)).blockNumber();
            QList<int> unmarked;
            for (int n = first; n <= last; ++n) {
                const QTextBlock block = document->findBlockByNumber(n);
                if (block.text().contains(QLatin1String("{{")) && marks(block).isEmpty())
                    unmarked.append(n);
            }
            return unmarked;
        };
        SCOPED_TRACE(height);
        EXPECT_TRUE(QTest::qWaitFor([&] { return unmarkedOnScreen().isEmpty(); }, 10000)) << "once painted";
        EXPECT_TRUE(marks(document->findBlockByNumber(1000)).isEmpty()) << "far below is left for later";
        QScrollBar* bar = edit->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
        EXPECT_EQ(unmarkedOnScreen(), QList<int>{});
        bar->setValue(2100);
        EXPECT_EQ(unmarkedOnScreen(), QList<int>{}) << "lines that wrap";
        // The keys move the view without the scroll bar telling.
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return unmarkedOnScreen().isEmpty(); }, 10000)) << "at the end";
        QTest::keyClick(edit, Qt::Key_PageUp);
        QTest::keyClick(edit, Qt::Key_PageUp);
        EXPECT_TRUE(QTest::qWaitFor([&] { return unmarkedOnScreen().isEmpty(); }, 10000)) << "pages up";
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_PageDown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return unmarkedOnScreen().isEmpty(); }, 10000)) << "a page down";
        view.resize(500, 1400);
        EXPECT_TRUE(QTest::qWaitFor([&] { return unmarkedOnScreen().isEmpty(); }, 10000)) << "taller";
        view.setFontSize(6);
        EXPECT_TRUE(QTest::qWaitFor([&] { return unmarkedOnScreen().isEmpty(); }, 10000)) << "smaller font";
    }
}

// A long text given before the view shows (a new detail view) goes in once it shows; it reads back
// at once, and later edits are still marked where they happen, across lines too.
TEST(PromptBodyTextViewTest, LongTextGivenBeforeShowingIsLoadedAndFollowsEdits) {
    app::PromptBodyTextView view;
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("line %1 with {{v}}\r\n").arg(i);
    view.setText(text);
    EXPECT_EQ(view.text(), text);
    view.setText(text); // the same text again changes nothing
    view.resize(600, 400);
    view.show();
    QTextDocument* document = view.editor()->document();
    ASSERT_TRUE(QTest::qWaitFor([&] { return document->blockCount() > 1000; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !marks(document->firstBlock()).isEmpty(); }, 10000));
    EXPECT_EQ(marks(document->firstBlock()), (QList<QPair<int, int>>{{12, 5}}));

    view.setEditable(true);
    QTextCursor cursor(document->findBlockByNumber(1));
    cursor.insertText(QStringLiteral("{{new}} "));
    EXPECT_EQ(marks(document->findBlockByNumber(1)), (QList<QPair<int, int>>{{0, 7}, {20, 5}}));
    // An opening half on one line and a closing half on the next make one placeholder.
    QTextCursor end(document->findBlockByNumber(3));
    end.movePosition(QTextCursor::EndOfBlock);
    end.insertText(QStringLiteral(" {{split"));
    QTextCursor start(document->findBlockByNumber(4));
    start.insertText(QStringLiteral("here}} "));
    EXPECT_EQ(marks(document->findBlockByNumber(4)).value(0), qMakePair(0, 6));
}

TEST(PromptTextPanelTest, LongBodiesCountTheirVariablesRightAfterShowing) {
    app::PromptTextPanel panel;
    core::CachedPrompt::Attributes a;
    a.id = 1;
    a.createdAt = "2026-01-02T03:04:05Z";
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("line %1 with {{v}} and {{w}}\n").arg(i);
    a.promptText = text;
    panel.setPrompt(core::CachedPrompt(a), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.variablesChip()->isVisibleTo(&panel); }, 10000));
    EXPECT_EQ(panel.variablesChip()->text(), QString::fromUtf8("\u2B26 2 vars"));
    // A short body that replaces a long one still being counted is counted at once, and the long
    // count never lands on it.
    a.promptText = text + QStringLiteral("{{x}}");
    panel.setPrompt(core::CachedPrompt(a), false);
    a.promptText = QString("no variables");
    panel.setPrompt(core::CachedPrompt(a), false);
    EXPECT_FALSE(panel.variablesChip()->isVisibleTo(&panel));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.variablesChip()->isVisibleTo(&panel));
}

} // namespace
} // namespace cadrel::test
