// Long sample outputs show at once and bounded: code goes in by slices, only part of a very long
// one unless the reader asks for all of it, a long markdown is parsed away from the window, and a
// long list of links shows its first cards and builds only those near the view.
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/CodeBlockView.h"
#include "app/outputs/LinkCardGrid.h"
#include "app/outputs/LinkPreviewCard.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/LongTextView.h"
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/outputs/TextCard.h"
#include "core/output/MarkdownParser.h"
#include "tests/support/WaitUntil.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>

using namespace cadrel::app;
using cadrel::core::OutputType;
using cadrel::test::waitUntil;
namespace ON = cadrel::core::OutputNormalizer;

namespace {

// Each test gets its own network manager, temporary cache folder and loader, so no image cached by
// one test is found by another.
class BigOutputs : public ::testing::Test {
protected:
    QNetworkAccessManager network;
    QTemporaryDir cache;
    // The loader takes the address of the network manager and the path of the folder, so it is
    // declared after both and destroyed before them.
    RemoteImageLoader loader{&network, cache.path()};
};

// Numbered lines of code, about `characters` long.
QString codeOf(qsizetype characters) {
    QString code;
    for (int i = 0; code.size() < characters; ++i)
        code += QStringLiteral("    \"key%1\": \"value number %1 of a long sample\",\n").arg(i);
    return code;
}

// A long markdown text of every common block kind, ending with a paragraph of its own.
QString longMarkdown(int sections) {
    QString text;
    for (int i = 0; i < sections; ++i) {
        text +=
            QStringLiteral("## Section %1\n\nA paragraph of section %1 with **strong** text that runs on for "
                           "a while so that it wraps at a narrow width.\n\n- one\n- two\n\n")
                .arg(i);
        // Every section gives a heading, a paragraph and a list, and every fifth one also a code
        // block and a table. With 2000 sections that is 6000 blocks from the first three kinds
        // alone, so a wait for more than 6000 can be met.
        if (i % 5 == 0)
            text +=
                QStringLiteral("```\ncode of section %1\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n").arg(i);
    }
    return text + QStringLiteral("The very last paragraph.");
}

// The widgets that lie (at least partly) inside the visible part of the list.
QList<QWidget*> onScreen(const MarkdownBlockList& list) {
    QList<QWidget*> shown;
    // The widgets are children of the viewport, so their geometry is in its coordinates and can be
    // compared with its rectangle directly. The list's own order is kept, and callers take first()
    // for the topmost one.
    for (QWidget* widget : list.builtWidgets())
        if (widget->geometry().intersects(list.viewport()->rect()))
            shown.append(widget);
    return shown;
}

} // namespace

TEST_F(BigOutputs, ALongMarkdownBuildsOnlyTheBlocksNearTheViewWhereverItIsScrolled) {
    MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
    view.resize(700, 500);
    view.show();
    view.setText(longMarkdown(2000));
    MarkdownBlockList* list = view.blockList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.blocks().size() > 6000; }, 30000));
    // Some screens' worth at most, however long the text.
    const qsizetype bound = 120;
    EXPECT_GT(view.drawnBlockCount(), 0);
    EXPECT_LE(view.drawnBlockCount(), bound);

    // Page by page the column is built as it comes and given back as it goes.
    QScrollBar* bar = list->verticalScrollBar();
    for (int step = 0; step < 300; ++step) {
        // No events run between the steps, so a page has to be built within the value change
        // itself to pass the checks below.
        bar->setValue(bar->value() + bar->pageStep());
        ASSERT_LE(view.drawnBlockCount(), bound) << step;
        ASSERT_FALSE(onScreen(*list).isEmpty()) << "a page without blocks at step " << step;
    }

    // Straight to the end: the heights estimated below are corrected as the end is measured, so
    // the end settles once what shows there is measured.
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        // Both conditions are needed: the last built widget has to stand for the last block, and
        // the bar still be at its end. If measuring moved the maximum, the next poll jumps again.
        return list->blockIndexOf(list->builtWidgets().last()) == view.blocks().size() - 1 &&
               bar->value() == bar->maximum();
    }));
    EXPECT_LE(view.drawnBlockCount(), bound);
    auto* last = qobject_cast<AutoHeightTextView*>(list->builtWidgets().last());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->toPlainText(), QStringLiteral("The very last paragraph."));
    EXPECT_TRUE(onScreen(*list).contains(last));
    EXPECT_LE(last->geometry().bottom(), list->viewport()->height()) << "the end shows whole";
}

// A dragged scroll bar jumps many screens a step: each step builds what it shows, from the widgets
// it leaves, and the blocks just outside the view come once the drag pauses.
TEST_F(BigOutputs, AJumpBuildsWhatItShowsAndTheReachComesAfter) {
    MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
    view.resize(700, 500);
    view.show();
    // Blocks of one family only, so any of them can take the widget of any other.
    QString text;
    for (int i = 0; i < 2000; ++i)
        text +=
            QStringLiteral(
                "## Section %1\n\nA paragraph of section %1 that runs on for a while.\n\n- one\n- two\n\n")
                .arg(i);
    view.setText(text);
    MarkdownBlockList* list = view.blockList();
    // Waiting for the parse to end as well makes sure that later changes of the block list cannot
    // build or move widgets during the drag.
    ASSERT_TRUE(waitUntil([&] { return view.blocks().size() >= 6000 && !view.isParsing(); }, 30000));
    QScrollBar* bar = list->verticalScrollBar();
    const auto outsideView = [&] {
        qsizetype outside = 0;
        for (QWidget* widget : list->builtWidgets())
            outside += widget->geometry().intersects(list->viewport()->rect()) ? 0 : 1;
        return outside;
    };
    ASSERT_TRUE(waitUntil([&] { return outsideView() > 0; })) << "the reach is built while idle";
    // Direct children of the viewport include both the widgets in use and those set aside to be
    // filled again, so this is the total the drag must not raise.
    const qsizetype widgets = list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();

    for (int step = 1; step <= 20; ++step) {
        // Twenty steps of a fortieth end half way down. The product is taken in 64 bits because
        // the maximum of a very long column times the step could pass the range of int.
        bar->setValue(int(qint64(bar->maximum()) * step / 40));
        ASSERT_FALSE(onScreen(*list).isEmpty()) << step;
        // A block or two can end below the view once the blocks above it are measured.
        ASSERT_LE(outsideView(), 2) << "built outside the view during the drag at step " << step;
    }
    EXPECT_LE(list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), widgets)
        << "the steps made widgets rather than taking those they left";
    ASSERT_TRUE(waitUntil([&] { return outsideView() > 0; })) << "the reach comes once the drag pauses";
}

// A block is measured at the column's width, never at the width a new widget starts with (where a
// one-line paragraph wraps into four): the same text is as tall wherever it is built.
TEST_F(BigOutputs, EveryCopyOfABlockIsAsTallWhereverItIsBuilt) {
    MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
    view.resize(370, 330);
    view.show();
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("## Section\n\nSome *markdown* text and `code`.\n\n- item a\n- item b\n\n");
    view.setText(text);
    MarkdownBlockList* list = view.blockList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.blocks().size() >= 9000 && !view.isParsing(); }, 30000));
    QScrollBar* bar = list->verticalScrollBar();
    // Collects for each text the heights at which its widgets were seen; a set with more than one
    // entry means two copies were measured differently.
    QHash<QString, QSet<int>> heights;
    for (int step = 0; step <= 40; ++step) {
        bar->setValue(int(qint64(bar->maximum()) * step / 40));
        for (QWidget* widget : list->builtWidgets())
            if (auto* block = qobject_cast<AutoHeightTextView*>(widget))
                heights[block->toPlainText()].insert(widget->height());
    }
    // The text repeats one heading, one paragraph and one list, so three keys show that each of
    // them was met and that no other text was drawn in such a widget.
    ASSERT_EQ(heights.size(), 3);
    for (auto it = heights.cbegin(); it != heights.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1u) << it.key().toStdString() << ": " << it.value().size() << " heights";
}

TEST_F(BigOutputs, AnAppearanceSwitchRedrawsTheShownBlocksWhereTheyAre) {
    QWidget window;
    // The palette goes on the window, so the view gets its colours by inheritance. The window also
    // owns the view and deletes it.
    window.setPalette(cadrel::theme::SystemColors::lightPalette());
    auto* view = new MarkdownOutputView(loader, MarkdownOutputView::Scrolling::own, &window);
    window.resize(700, 500);
    view->resize(700, 500);
    window.show();
    view->setText(longMarkdown(300));
    MarkdownBlockList* list = view->blockList();
    // Nothing waits for the parse here, so the text has to stay short enough to be parsed within
    // setText.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const qsizetype top = list->blockIndexOf(onScreen(*list).first());
    const int topY = onScreen(*list).first()->y();
    // Looks the widget up by block index, since the switch may put another widget in place of the
    // first. An empty string means the block is not built or is no text block.
    const auto htmlOf = [&](qsizetype index) {
        for (QWidget* widget : list->builtWidgets())
            if (list->blockIndexOf(widget) == index)
                if (auto* text = qobject_cast<AutoHeightTextView*>(widget))
                    return text->toHtml();
        return QString();
    };
    const QString lightHtml = htmlOf(top);
    ASSERT_FALSE(lightHtml.isEmpty());

    window.setPalette(cadrel::theme::SystemColors::darkPalette());
    // The HTML carries the text colours, so it changes once the block is drawn for the dark
    // palette. While the block is not built the lookup gives an empty string, which must not pass
    // for a change.
    ASSERT_TRUE(waitUntil([&] { return !htmlOf(top).isEmpty() && htmlOf(top) != lightHtml; }));
    EXPECT_EQ(list->blockIndexOf(onScreen(*list).first()), top);
    EXPECT_EQ(onScreen(*list).first()->y(), topY);
}

// Widgets kept to be filled again show the old colours: an appearance switch lets them go with the
// built ones rather than keep them aside for good, which each switch back and forth added to.
TEST_F(BigOutputs, AnAppearanceSwitchLeavesNoWidgetBehind) {
    QWidget window;
    window.setPalette(cadrel::theme::SystemColors::lightPalette());
    auto* view = new MarkdownOutputView(loader, MarkdownOutputView::Scrolling::own, &window);
    window.resize(700, 500);
    view->resize(700, 500);
    window.show();
    view->setText(longMarkdown(300));
    MarkdownBlockList* list = view->blockList();
    ASSERT_TRUE(waitUntil([&] { return !view->isParsing() && list->builtCount() > 0; }));
    QScrollBar* bar = list->verticalScrollBar();
    // Counts what still exists under the viewport, in use or not, while builtCount gives just the
    // widgets in use.
    const auto children = [&] {
        return list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
    };
    for (const QPalette& palette :
         {cadrel::theme::SystemColors::darkPalette(), cadrel::theme::SystemColors::lightPalette()}) {
        // A jump far away gives the widgets it leaves back to be filled again.
        bar->setValue(bar->value() == 0 ? bar->maximum() : 0);
        // Without widgets set aside the check after the switch would pass for nothing, so the jump
        // has to leave some.
        ASSERT_GT(children(), list->builtCount()) << "widgets kept to be filled again";
        window.setPalette(palette);
        // No events run after the switch, so widgets still under the viewport and waiting for
        // deleteLater would be counted too.
        EXPECT_EQ(children(), list->builtCount());
    }
}

TEST_F(BigOutputs, AGrowingMarkdownKeepsTheWidgetsOfItsUnchangedBlocks) {
    MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
    view.resize(700, 500);
    view.show();
    view.setText(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond"));
    // Short text is parsed within setText, so the three widgets are there without a wait.
    const QList<QWidget*> before = view.blockList()->builtWidgets();
    ASSERT_EQ(before.size(), 3);
    view.setText(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond, longer\n\nThird"));
    ASSERT_TRUE(waitUntil([&] { return view.blockList()->builtCount() == 4; }));
    const QList<QWidget*> after = view.blockList()->builtWidgets();
    // Same pointers, so the heading and the first paragraph were left alone. The third block
    // changed its text, so whether it kept its widget is not checked.
    EXPECT_EQ(after.mid(0, 2), before.mid(0, 2));
    EXPECT_EQ(qobject_cast<AutoHeightTextView*>(after.at(3))->toPlainText(), QStringLiteral("Third"));
}

TEST_F(BigOutputs, ALongMarkdownIsParsedOnAWorkerAndTheNewestTextWins) {
    namespace MarkdownParser = cadrel::core::MarkdownParser;
    MarkdownOutputView view(loader, MarkdownOutputView::Scrolling::own);
    view.resize(700, 500);
    view.show();
    const QString first = longMarkdown(1000);
    // A shorter text would be parsed in place, and isParsing would be false right after setText.
    ASSERT_GE(first.size(), MarkdownOutputView::kOffThreadCharacters);
    view.setText(first);
    EXPECT_TRUE(view.isParsing());
    EXPECT_EQ(view.drawnBlockCount(), 0) << "nothing is built before the worker answers";

    // Another text while the first is parsed: the first never shows.
    const QString second = QStringLiteral("# Another answer\n\n") + first;
    view.setText(second);
    ASSERT_TRUE(waitUntil([&] { return !view.isParsing(); }, 30000));
    EXPECT_EQ(view.parseCount(), 1);
    ASSERT_TRUE(view.blocks() == MarkdownParser::parseBlocks(second));
    QWidget* top = view.blockList()->builtWidgets().value(0);
    ASSERT_NE(qobject_cast<AutoHeightTextView*>(top), nullptr);
    EXPECT_EQ(qobject_cast<AutoHeightTextView*>(top)->toPlainText(), QStringLiteral("Another answer"));

    // A stream: each text extends the one under way; the last one shows, the widgets above kept.
    QString streamed = second;
    // No events run inside the loop, so the five texts pile up while a parse is under way, and the
    // last has to win.
    for (int i = 0; i < 5; ++i) {
        streamed += QStringLiteral(" and more %1").arg(i);
        view.setText(streamed);
    }
    // The comparison with the newest text comes after isParsing, so the expected blocks are not
    // worked out again at polls during a parse. An answer for an earlier text of the stream does
    // not end the wait.
    ASSERT_TRUE(waitUntil(
        [&] { return !view.isParsing() && view.blocks() == MarkdownParser::parseBlocks(streamed); }, 30000));
    EXPECT_EQ(view.blockList()->builtWidgets().value(0), top);

    // A short text is parsed where it is, and a long parse still running when it came never shows.
    view.setText(first);
    ASSERT_TRUE(view.isParsing());
    view.setText(QStringLiteral("# Short"));
    ASSERT_TRUE(waitUntil([&] { return !view.isParsing(); }, 30000));
    EXPECT_TRUE(view.blocks() == MarkdownParser::parseBlocks(QStringLiteral("# Short")));
    // The order matters: first the worker still busy with the long text finishes, then the events
    // that could carry its answer are delivered. Checking sooner would pass before a late answer
    // had its chance.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.blocks() == MarkdownParser::parseBlocks(QStringLiteral("# Short")));
}

TEST_F(BigOutputs, ALongTextShowsItsEndAndCopiesWhatIsSelected) {
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("line %1\tof a long answer\n").arg(i);
    text += QStringLiteral("the end");
    LongTextView view;
    view.resize(400, 300);
    view.show();
    view.setText(text, text.indexOf(QStringLiteral("line 50000")));
    EXPECT_EQ(view.lineCount(), 50001);
    EXPECT_TRUE(view.text().endsWith(QStringLiteral("line 49999\tof a long answer\n")));
    // Without the argument the whole text is taken in: 100000 numbered lines and the end, which
    // has no break after it, make 100001.
    view.setText(text);
    EXPECT_EQ(view.lineCount(), 100001) << "the rest taken in";
    EXPECT_EQ(view.text(), text);

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const qsizetype shownLines = view.viewport()->height() / view.lineHeight();
    EXPECT_GE(view.firstVisibleLine(), view.lineCount() - shownLines - 1);

    view.verticalScrollBar()->setValue(0);
    const QPoint start(LongTextView::kMargin + 1, LongTextView::kMargin + view.lineHeight() / 2);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // Built by hand so that the left button is held during the move; a move has no button of its
    // own, so that argument is NoButton. It ends one line lower and the width of "lin" further
    // right.
    QMouseEvent drag(
        QEvent::MouseMove,
        start + QPoint(view.fontMetrics().horizontalAdvance(QStringLiteral("lin")), view.lineHeight()),
        view.viewport()->mapToGlobal(start), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drag);
    EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\tof a long answer\nlin"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line 0\tof a long answer\nlin"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(BigOutputs, LongCodeGoesInBySlicesAndIsHeldBackUntilShowAll) {
    const QString code = codeOf(3 * CodeBlockView::kSliceCharacters);
    CodeBlockView view(QStringLiteral("json"), code);
    ASSERT_GT(code.size(), view.shownCharacterLimit());
    // Read before any event runs, so this is what the constructor put in by itself.
    EXPECT_LE(view.filledCharacters(), CodeBlockView::kSliceCharacters) << "one slice at once";
    EXPECT_LE(view.targetCharacters(), view.shownCharacterLimit());
    // The cut falls at a line break, so the target can lie below the limit but no line is shown in
    // part.
    EXPECT_TRUE(code.left(view.targetCharacters()).endsWith(QLatin1Char('\n'))) << "whole lines only";
    // isHidden is asked instead of isVisible because the view itself is not shown, and a child of
    // a hidden parent counts as not visible.
    EXPECT_FALSE(view.showAllButton()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return view.filledCharacters() == view.targetCharacters(); }));
    EXPECT_EQ(view.textView()->toPlainText(), code.left(view.targetCharacters()));

    view.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), code) << "Copy takes the whole code";

    view.showAllButton()->click();
    EXPECT_TRUE(view.showAllButton()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return view.filledCharacters() == code.size(); }));
    EXPECT_EQ(view.textView()->toPlainText(), code);
    // A text ending in a break has an empty block after it, hence one more than the breaks. An
    // additional break between slices would show here.
    EXPECT_EQ(view.textView()->document()->blockCount(), code.count(QLatin1Char('\n')) + 1);
}

TEST_F(BigOutputs, GrowingCodeTakesInOnlyItsTail) {
    CodeBlockView view(QStringLiteral("plaintext"), QStringLiteral("first line\n"));
    QTextCursor selection(view.textView()->document());
    selection.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    view.textView()->setTextCursor(selection);
    // The new code starts with the old, so just "second" is added; setting the document afresh
    // would clear the selection checked below.
    view.setCode(QStringLiteral("plaintext"), QStringLiteral("first line\nsecond"));
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("first line\nsecond"));
    EXPECT_EQ(view.textView()->textCursor().selectedText(), QStringLiteral("first"))
        << "the reader's selection stays";
    view.setCode(QStringLiteral("plaintext"), QStringLiteral("other"));
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("other"));
}

TEST_F(BigOutputs, AJsonOutputScrollsItselfWithinTheView) {
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    QJsonArray lines;
    for (int i = 0; i < 5000; ++i)
        lines.append(QStringLiteral("line %1 of a long answer").arg(i));
    const QString json = QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
    view.setStoredOutput(OutputType::json, json);
    auto* code = qobject_cast<CodeBlockView*>(view.renderer());
    ASSERT_NE(code, nullptr);
    ASSERT_TRUE(waitUntil([&] { return code->filledCharacters() == code->targetCharacters(); }));
    ASSERT_TRUE(waitUntil([&] { return code->height() > 0 && code->height() <= view.height(); }));
    EXPECT_GT(code->codeArea()->verticalScrollBar()->maximum(), 0) << "the code scrolls, not the page";
}

TEST_F(BigOutputs, AJsonPanelFillsTheViewWhenItsCodeIsTallerAndKeepsItsOwnHeightOtherwise) {
    // 3 lines make a panel shorter than the view and 5000 a taller one; the test in fits tells the
    // two by whether there are more than 100.
    for (const int lines : {3, 5000}) {
        for (const QSize size : {QSize(1024, 700), QSize(1440, 900)}) {
            OutputView view(OutputsServices{loader});
            view.resize(size);
            view.show();
            QJsonArray array;
            for (int i = 0; i < lines; ++i)
                array.append(QStringLiteral("line %1 of an answer").arg(i));
            view.setStoredOutput(OutputType::json, QString::fromUtf8(QJsonDocument(array).toJson()));
            auto* code = qobject_cast<CodeBlockView*>(view.renderer());
            ASSERT_NE(code, nullptr);
            const auto fits = [&] {
                const QRect panel(code->mapTo(&view, QPoint(0, 0)), code->size());
                const int codeHeight = code->longTextView()->contentHeight();
                // QRect::bottom() is top plus height minus one, so a panel filling a 700 pixel
                // view ends at 699. A short one has to show its code whole and stay under half of
                // the view.
                return panel.top() == 0 && (lines > 100 ? panel.bottom() == view.height() - 1
                                                        : code->codeArea()->height() >= codeHeight &&
                                                              panel.height() < view.height() / 2);
            };
            EXPECT_TRUE(waitUntil(fits)) << lines << " lines at " << size.width() << "x" << size.height()
                                         << ": " << code->height() << " of " << view.height();
        }
    }
}

TEST_F(BigOutputs, AnotherJsonOutputReplacesTheOneShownAndCopiesAsShown) {
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    view.setStoredOutput(OutputType::json, QStringLiteral(R"({"b": 1, "a": "first"})"));
    view.setStoredOutput(OutputType::json, QStringLiteral(R"({"b": 2, "a": "中文 😀"})"));
    auto* code = qobject_cast<CodeBlockView*>(view.renderer());
    ASSERT_NE(code, nullptr);
    const QString shown = QStringLiteral("{\n  \"a\": \"中文 😀\",\n  \"b\": 2\n}");
    ASSERT_TRUE(waitUntil([&] { return code->longTextView()->text() == shown; }))
        << code->longTextView()->text().toStdString();
    code->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), shown);
    // Copying a selection takes another way than the button, and both have to give the shown text
    // rather than the stored one.
    code->longTextView()->selectAll();
    code->longTextView()->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), shown);
}

TEST_F(BigOutputs, ALongStoredOutputIsReadOnAWorkerAndTheLatestOutputWins) {
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    QJsonArray lines;
    for (int i = 0; i < 40000; ++i)
        lines.append(QStringLiteral("line %1 of a long answer").arg(i));
    const QString json = QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
    ASSERT_GE(json.size(), OutputView::kOffThreadCharacters);

    view.setStoredOutput(OutputType::json, json);
    EXPECT_TRUE(view.isReading());
    EXPECT_EQ(view.renderer(), nullptr);
    // Content is reported before the read is done, so the view is not taken for empty in the
    // meantime.
    EXPECT_TRUE(view.hasContent());
    // No renderer exists yet, so the label found is the one that says the output is being read.
    QLabel* reading = view.findChild<QLabel*>();
    ASSERT_NE(reading, nullptr);
    EXPECT_TRUE(reading->isVisible()) << "the reader is told the output is on its way";
    ASSERT_TRUE(waitUntil([&] { return !view.isReading(); }, 30000));
    EXPECT_FALSE(reading->isVisible());
    auto* code = qobject_cast<CodeBlockView*>(view.renderer());
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->code().endsWith(QStringLiteral("\"line 39999 of a long answer\"\n]")))
        << code->code().right(60).toStdString();

    // Another output set while a long one is read: the long one never shows.
    view.setStoredOutput(OutputType::json, json + QStringLiteral(" "));
    // The space at the end makes another text with the same value, so a result kept by type and
    // text for the first one cannot answer for it.
    ASSERT_TRUE(view.isReading());
    view.setStoredOutput(OutputType::text, QStringLiteral("\"short\""));
    // A short text is read at once, which also ends the wait for the long one.
    EXPECT_FALSE(view.isReading());
    // Lets the worker finish and its answer arrive, so the check after it sees whether a late
    // answer is turned away.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(qobject_cast<TextCard*>(view.renderer()), nullptr);
}

// `count` links to sites numbered from 0, stored as an output is.
QString storedLinks(int count) {
    QJsonArray links;
    for (int i = 0; i < count; ++i)
        links.append(QStringLiteral("https://site%1.test/page").arg(i));
    return QString::fromUtf8(QJsonDocument(links).toJson(QJsonDocument::Compact));
}

TEST_F(BigOutputs, ALongLinkListShowsItsFirstCardsUntilShowAll) {
    OutputView output(OutputsServices{loader});
    output.resize(700, 500);
    output.show();
    output.setStoredOutput(OutputType::links, storedLinks(2000));
    auto* view = qobject_cast<LinksOutputView*>(output.renderer());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownCount(), LinksOutputView::kShownCards);
    EXPECT_EQ(view->countLabelText(), QStringLiteral("2000 links"));
    ASSERT_FALSE(view->showAllButton()->isHidden());
    view->copyAllButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text().count(QLatin1Char('\n')), 1999)
        << "Copy all takes every link";

    view->showAllButton()->click();
    EXPECT_TRUE(view->showAllButton()->isHidden());
    // Checked right after the click, before events run: one slice more at most.
    EXPECT_LE(view->shownCount(), LinksOutputView::kShownCards + LinksOutputView::kSliceCards)
        << "the rest comes a slice at a time";
    ASSERT_TRUE(waitUntil([&] { return view->shownCount() == 2000; }));
}

TEST_F(BigOutputs, TenThousandLinksBuildOnlyTheCardsNearTheViewWhereverItIsScrolled) {
    OutputView output(OutputsServices{loader});
    output.resize(700, 500);
    output.show();
    output.setStoredOutput(OutputType::links, storedLinks(10000));
    auto* view = qobject_cast<LinksOutputView*>(output.renderer());
    ASSERT_NE(view, nullptr);
    view->showAllButton()->click();
    // shownCount tells how many links the grid covers, not how many cards exist, so it reaches
    // 10000 while the number of cards stays bounded.
    ASSERT_TRUE(waitUntil([&] { return view->shownCount() == 10000; }));
    LinkCardGrid* grid = view->grid();
    auto* scroll = output.findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    // A few screens' worth of cards at most, counting every card that still exists.
    const qsizetype bound = 100;
    const auto cardsOnScreen = [&] {
        qsizetype shown = 0;
        for (LinkPreviewCard* card : grid->builtCards())
            shown += QRect(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size())
                         .intersects(scroll->viewport()->rect());
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return cardsOnScreen() > 0; }));

    // Down through the whole list in jumps, and the last pages a page at a time.
    for (int step = 1; step <= 60; ++step) {
        // The last jump stops three pages before the end, so the page steps below cover the end:
        // three reach the maximum and the fourth is held there.
        bar->setValue(int(qint64(bar->maximum()) * step / 60) - (step == 60 ? 3 * bar->pageStep() : 0));
        // Building after a jump can wait for a posted event, which this delivers without running a
        // full event loop.
        QCoreApplication::sendPostedEvents();
        // findChildren also counts cards that have left the grid's list but are not yet deleted,
        // so cards left behind show as well.
        ASSERT_LE(output.findChildren<LinkPreviewCard*>().size(), bound) << step;
        ASSERT_GT(cardsOnScreen(), 0) << "a screen without cards at step " << step;
    }
    for (int page = 0; page < 4; ++page) {
        bar->setValue(bar->value() + bar->pageStep());
        ASSERT_LE(output.findChildren<LinkPreviewCard*>().size(), bound) << page;
    }
    ASSERT_EQ(bar->value(), bar->maximum());

    // The last card shows the last link, where its row puts it, on screen.
    LinkPreviewCard* last = grid->cardAt(9999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->link().url, QStringLiteral("https://site9999.test/page"));
    EXPECT_EQ(last->geometry(), grid->cellRect(9999));
    EXPECT_TRUE(QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size())
                    .intersects(scroll->viewport()->rect()));
    EXPECT_EQ(grid->builtCards().last(), last);
}

TEST_F(BigOutputs, TheCardsShownAfterShowAllContinueTheGrid) {
    OutputView output(OutputsServices{loader});
    output.resize(760, 600);
    output.show();
    output.setStoredOutput(OutputType::links, storedLinks(300));
    auto* view = qobject_cast<LinksOutputView*>(output.renderer());
    ASSERT_NE(view, nullptr);
    view->showAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->shownCount() == 300; }));

    // Scrolled to where the first cards end: the next ones stand in the same columns, as far from
    // the row above as any row within the first cards.
    LinkCardGrid* grid = view->grid();
    const qsizetype boundary = LinksOutputView::kShownCards;
    auto* scroll = output.findChild<QScrollArea*>();
    // The card may not be built yet, so its place comes from the grid's own arithmetic, mapped to
    // the scrolled widget.
    const QPoint place = grid->mapTo(scroll->widget(), grid->cellRect(boundary).center());
    // The margin of 200 reaches up to the row above as well, since its card is compared too.
    scroll->ensureVisible(place.x(), place.y(), 0, 200);
    const int columns = grid->columnCount(grid->width());
    ASSERT_GT(columns, 1);
    ASSERT_TRUE(waitUntil([&] { return grid->cardAt(boundary) && grid->cardAt(boundary - columns); }));
    const auto at = [&](qsizetype index) { return grid->cardAt(index)->mapTo(view, QPoint(0, 0)); };
    // Card number columns is the first of the second row, so this is the distance from one row to
    // the next.
    const int rowGap = grid->cellRect(columns).y() - grid->cellRect(0).y();
    EXPECT_EQ(rowGap, grid->cellRect(0).height() + LinkCardGrid::kSpacing);
    EXPECT_EQ(at(boundary).x(), at(boundary - columns).x());
    // The remainder gives the column: with 3 columns, index 50 would stand in column 2, as 50 % 3
    // is 2.
    EXPECT_EQ(at(boundary).x(), grid->mapTo(view, grid->cellRect(boundary % columns).topLeft()).x());
    EXPECT_EQ(at(boundary).y() - at(boundary - columns).y(), rowGap);
}
