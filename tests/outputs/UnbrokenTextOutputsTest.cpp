// A sample output that is one unbroken run (base64, a long token, minified data) shows, scrolls to
// its end and copies as it is: the views cut it for display only and never lay it out whole.
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/LinkPreviewCard.h"
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownHtml.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/MixedBlocksEditor.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "app/outputs/TextCard.h"
#include "core/output/MarkdownParser.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"
#include "theme/SoftBreaks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace cadrel::app;
using cadrel::core::OutputType;
using cadrel::test::waitUntil;

namespace {

// About a megabyte of letters and digits: no blank, hyphen or other break opportunity.
QString unbrokenRun() {
    QString run;
    run.reserve(1 << 20);
    quint32 state = 7;
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    while (run.size() < (1 << 20)) {
        state = state * 1103515245u + 12345u;
        run += alphabet.at((state >> 16) % alphabet.size());
    }
    return run;
}

// The run with a blank in place of every eighth character: a paragraph of ordinary words.
QString wordsOf(QString text) {
    for (qsizetype at = 7; at < text.size(); at += 8)
        text[at] = u' ';
    return text;
}

// Generous: a view that lays the run out whole takes minutes; these take a fraction of a second.
constexpr int kShownWithin = 120000;

void scrollToEnd(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
}

class UnbrokenTextOutputs : public ::testing::Test {
protected:
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader{&network, cache.path()};
    const QString run = unbrokenRun();
};

TEST_F(UnbrokenTextOutputs, ATextCardShowsScrollsAndCopiesTheRunAsItIs) {
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    view.setValue(OutputType::text, QJsonValue(run));
    TextCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = qobject_cast<TextCard*>(view.renderer())) != nullptr; },
                          kShownWithin));
    EXPECT_EQ(card->text(), run);
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 10000; }, kShownWithin))
        << "the card is as tall as its wrapped text";
    scrollToEnd(scroll);
    view.grab();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());

    AutoHeightTextView* text = card->textView();
    text->selectAll();
    text->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), run);
    QTextCursor part(text->document());
    part.setPosition(2000);
    part.setPosition(2200, QTextCursor::KeepAnchor);
    text->setTextCursor(part);
    text->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), run.mid(2000, 199)) << "a selection across a cut";
}

// A text that is not plain ASCII copies as it is too: no-break spaces stay no-break spaces, also
// beside a cut, line and paragraph separators and CR LF or lone CR line ends stay as they were
// stored, and tabs, blanks, marks and joiners stay where they are.
TEST_F(UnbrokenTextOutputs, ATextCardCopiesEveryCharacterAsItIs) {
    const QString texts[] = {
        QStringLiteral("Price:\u00a0100\u00a0\u20ac"),
        QStringLiteral("\tTabbed  line\n  indented \n\n"),
        QStringLiteral("e\u0301 \U0001F469\u200D\U0001F4BB zero\u200Bwidth\u200C"),
        run.left(3000) + QStringLiteral("\u00a0\u00a0") + run.mid(3000, 3000),
        QStringLiteral("one\u2028two \u2028\u2028three\nfour\u2028"),
        run.left(2500) + QStringLiteral("\u2028") + run.mid(2500, 3000),
        QStringLiteral("one\r\ntwo\rthree\u2029four\nfive\r\n"),
        QStringLiteral("\r\r\n\u2029\r\nend\r"),
        run.left(2500) + QStringLiteral("\r\n") + run.mid(2500, 3000) + QStringLiteral("\r") + run.left(50),
    };
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    for (const QString& given : texts) {
        SCOPED_TRACE(given.left(40).toStdString());
        view.setValue(OutputType::text, QJsonValue(given));
        TextCard* card = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                return (card = qobject_cast<TextCard*>(view.renderer())) &&
                       card->text() == cadrel::theme::LongLineBreaks::withNewlines(given);
            },
            kShownWithin));
        AutoHeightTextView* text = card->textView();
        text->selectAll();
        text->copy();
        EXPECT_TRUE(QApplication::clipboard()->text() == given);
    }
}

// A part of a text whose lines end in CR LF, CR or U+2029 copies those ends as they were stored.
TEST_F(UnbrokenTextOutputs, ASelectionCopiesTheStoredLineEndsItSpans) {
    const QString given = QStringLiteral("one\r\ntwo\rthree\u2029four");
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    view.setValue(OutputType::text, QJsonValue(given));
    TextCard* card = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (card = qobject_cast<TextCard*>(view.renderer())) && !card->text().isEmpty(); },
        kShownWithin));
    AutoHeightTextView* text = card->textView();
    // Each line end is one position of the shown text: "one" 0-2, "two" 4-6, "three" 8-12.
    QTextCursor part(text->document());
    part.setPosition(1);
    part.setPosition(10, QTextCursor::KeepAnchor);
    text->setTextCursor(part);
    text->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ne\r\ntwo\rth"));
    part.setPosition(6);
    part.setPosition(15, QTextCursor::KeepAnchor);
    text->setTextCursor(part);
    text->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("o\rthree\u2029f"));
}

TEST_F(UnbrokenTextOutputs, AMarkdownParagraphAndItsSourceShowScrollAndCopyTheRunAsItIs) {
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    const QString text = QStringLiteral("# Key\n\n") + run + QStringLiteral("\n\nThe end.");
    view.setValue(OutputType::markdown, QJsonValue(text));
    auto* markdown = qobject_cast<MarkdownOutputView*>(view.renderer());
    ASSERT_NE(markdown, nullptr);
    MarkdownBlockList* list = markdown->blockList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !markdown->isParsing() && list->builtCount() >= 2; }, kShownWithin));
    // Heights estimated from the text are corrected as blocks are measured: the reader drags to
    // the end again until it stays there.
    ASSERT_TRUE(waitUntil(
        [&] {
            scrollToEnd(list);
            const QList<QWidget*> built = list->builtWidgets();
            return !built.isEmpty() && list->blockIndexOf(built.last()) == 2 &&
                   list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum();
        },
        kShownWithin))
        << "the end is reached";
    view.grab();

    // A paint may correct a height again and build the blocks in view anew: the paragraph is
    // looked for until it is there at the end, and used before the loop turns again.
    AutoHeightTextView* paragraph = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            scrollToEnd(list);
            paragraph = nullptr;
            for (QWidget* widget : list->builtWidgets())
                if (list->blockIndexOf(widget) == 1)
                    paragraph = qobject_cast<AutoHeightTextView*>(widget);
            return paragraph != nullptr && !paragraph->isBuilding();
        },
        kShownWithin))
        << "the paragraph's end is in view";
    paragraph->selectAll();
    paragraph->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), run);
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->html().contains(run.right(3000)))
        << "no break in the copied HTML either";

    markdown->tabButton(MarkdownOutputView::Tab::source)->click();
    EXPECT_EQ(markdown->sourceText(), text);
    auto* source = markdown->findChild<cadrel::theme::LongTextEdit*>();
    ASSERT_NE(source, nullptr);
    scrollToEnd(source);
    view.grab();
    source->selectAll();
    source->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

// A markdown view inside another scroll area (a mixed output, the Playground) is as tall as its
// content: its paragraph and its source are measured whole, in pieces.
TEST_F(UnbrokenTextOutputs, AMarkdownViewAsTallAsItsContentShowsAndCopiesTheRunAsItIs) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* markdown = new MarkdownOutputView(loader, MarkdownOutputView::Scrolling::none);
    area.setWidget(markdown);
    area.resize(700, 500);
    area.show();
    markdown->setText(run);
    ASSERT_TRUE(
        waitUntil([&] { return !markdown->isParsing() && markdown->drawnBlockCount() == 1; }, kShownWithin));
    ASSERT_TRUE(waitUntil([&] { return area.verticalScrollBar()->maximum() > 10000; }, kShownWithin));
    scrollToEnd(&area);
    area.grab();
    auto* paragraph = markdown->renderedContent()->findChild<AutoHeightTextView*>();
    ASSERT_NE(paragraph, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !paragraph->isBuilding(); }, kShownWithin));
    paragraph->selectAll();
    paragraph->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), run);

    markdown->setTab(MarkdownOutputView::Tab::source);
    EXPECT_EQ(markdown->sourceText(), run);
    ASSERT_TRUE(waitUntil([&] { return area.verticalScrollBar()->maximum() > 10000; }, kShownWithin));
    scrollToEnd(&area);
    area.grab();
}

// A window resized over a big output: each new width lays out what is in view and guesses the
// rest, where measuring the whole run again took about a second per width; once the document's
// own layout has reached the end the view takes the height measured.
TEST_F(UnbrokenTextOutputs, AWidthChangeLaysOutOnlyWhatIsInView) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* view = new AutoHeightTextView;
    area.setWidget(view);
    area.resize(700, 500);
    area.show();
    view->showPlainText(run);
    const auto laidOutToTheEnd = [&] {
        const QTextLayout* last = view->document()->lastBlock().layout();
        return last && last->lineCount() > 0;
    };
    for (const int width : {700, 640, 520, 900}) {
        area.resize(width, 500);
        QApplication::sendPostedEvents();
        area.grab();
        EXPECT_FALSE(laidOutToTheEnd()) << width;
        EXPECT_GT(view->height(), 10000) << width;
    }
    const std::unique_ptr<QTextDocument> measured(view->document()->clone());
    measured->setTextWidth(view->viewport()->width());
    const int height = int(std::ceil(measured->size().height())) + 2;
    ASSERT_TRUE(waitUntil([&] { return view->height() == height; }, kShownWithin)) << view->height();
    scrollToEnd(&area);
    area.grab();
    view->selectAll();
    view->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), run);
}

// A paragraph of a megabyte, unbroken or of words, is built in the view's own document and laid out
// from its start a step at a time, as a new document is: not whole in the turn that gives it (a
// second and more on the window's thread). What is shown and copied is the paragraph as given.
TEST_F(UnbrokenTextOutputs, AMegabyteParagraphIsLaidOutAStepAtATime) {
    for (const QString& text : {run, wordsOf(run)}) {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* view = new AutoHeightTextView;
        area.setWidget(view);
        area.resize(700, 500);
        area.show();
        view->showHtml(QStringLiteral("<p>") + text + QStringLiteral("</p>"));
        const auto laidOutToTheEnd = [&] {
            const QTextLayout* last = view->document()->lastBlock().layout();
            return last && last->lineCount() > 0;
        };
        EXPECT_FALSE(laidOutToTheEnd());
        EXPECT_EQ(view->text(), text);
        ASSERT_TRUE(waitUntil(laidOutToTheEnd, kShownWithin));
        view->selectAll();
        view->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    }
}

// A megabyte built away while its view is hidden is laid out from its start a step at a time once
// the view shows, as one built while it shows: not whole at its first paint.
TEST_F(UnbrokenTextOutputs, AMegabyteBuiltWhileItsViewIsHiddenIsLaidOutAStepAtATime) {
    AutoHeightTextView view;
    view.resize(700, 500);
    view.showContentLater([text = run](QTextDocument& document) { document.setPlainText(text); }, run.size());
    ASSERT_TRUE(waitUntil([&] { return !view.isBuilding(); }, kShownWithin));
    view.show();
    view.grab();
    const QTextLayout* last = view.document()->lastBlock().layout();
    EXPECT_FALSE(last && last->lineCount() > 0);
    EXPECT_EQ(view.text(), run);
}

// A markdown output of four megabytes in one paragraph of ordinary words shows, reaches its end
// and copies as it is.
TEST_F(UnbrokenTextOutputs, AFourMegabyteParagraphOfWordsShowsAndCopiesAsItIs) {
    QString words;
    words.reserve(4 << 20);
    while (words.size() < (4 << 20))
        words += wordsOf(run);
    words.truncate(4 << 20);
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    auto* probe = new cadrel::test::PaintProbe(&view);
    MarkdownOutputView* markdown = nullptr;
    AutoHeightTextView* paragraph = nullptr;
    ASSERT_TRUE(probe->settles([&] { view.setValue(OutputType::markdown, QJsonValue(words)); }, 60000,
                               [&] {
                                   markdown = qobject_cast<MarkdownOutputView*>(view.renderer());
                                   if (!markdown || markdown->isParsing() || !markdown->blockList())
                                       return false;
                                   const QList<QWidget*> built = markdown->blockList()->builtWidgets();
                                   paragraph = built.isEmpty()
                                                   ? nullptr
                                                   : qobject_cast<AutoHeightTextView*>(built.first());
                                   return paragraph != nullptr && !paragraph->isBuilding();
                               }));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QTextLayout* last = paragraph->document()->lastBlock().layout();
            return last && last->lineCount() > 0;
        },
        60000));
    paragraph->selectAll();
    paragraph->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), words);
}

// A markdown paragraph of megabytes, one unbroken run or ordinary words, given as the detail gives a
// prompt's stored output: its rich text is made and read into its document away from the window's
// thread, which is never held for as long as building the paragraph in one piece takes (as it was
// before: half a second and more for four megabytes; the bound is half of that, measured here on
// this machine as the processor time the window's thread spends, so a busy machine running other
// work meanwhile does not count; a wait of the thread would show in the wall-clock gap). The
// paragraph then shows, and reads and copies exactly as given.
TEST_F(UnbrokenTextOutputs, AMarkdownParagraphOfMegabytesIsBuiltWithoutHoldingTheWindow) {
    QString unbroken;
    for (int i = 0; i < 4; ++i)
        unbroken += run;
    for (const QString& text : {unbroken, wordsOf(unbroken)}) {
        SCOPED_TRACE(text.contains(u' ') ? "words" : "unbroken");
        double inOnePieceMs = 0;
        {
            QWidget colors;
            const qint64 startedCpu = cadrel::test::threadCpuNs();
            QTextDocument whole;
            whole.setUndoRedoEnabled(false);
            whole.setHtml(MarkdownHtml::document(cadrel::core::MarkdownParser::parseBlocks(text).first(),
                                                 MarkdownHtml::Colors::forWidget(&colors)));
            cadrel::theme::SoftBreaks::cutLongParagraphs(&whole);
            inOnePieceMs = double(cadrel::test::threadCpuNs() - startedCpu) / 1e6;
        }
        const QString json =
            QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
        const QString stored = json.sliced(1, json.size() - 2);

        OutputView view(OutputsServices{loader});
        view.resize(700, 500);
        view.show();
        QApplication::processEvents();
        cadrel::test::TurnGaps gaps;
        view.setStoredOutput(OutputType::markdown, stored);
        AutoHeightTextView* paragraph = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                auto* markdown = qobject_cast<MarkdownOutputView*>(view.renderer());
                if (!markdown || markdown->isParsing() || !markdown->blockList())
                    return false;
                const QList<QWidget*> built = markdown->blockList()->builtWidgets();
                paragraph = built.isEmpty() ? nullptr : qobject_cast<AutoHeightTextView*>(built.first());
                return paragraph && !paragraph->isBuilding() && paragraph->document()->characterCount() > 1;
            },
            kShownWithin));
        // Until its text is in: Qt's own layout goes on from there a step at a time, as for any text.
        EXPECT_LT(gaps.longestCpuMs(), inOnePieceMs / 2) << "built in one piece: " << inOnePieceMs << " ms";
        EXPECT_LT(gaps.longestMs(), double(cadrel::test::kGenerousGapMs));
        auto* probe = new cadrel::test::PaintProbe(paragraph->viewport());
        ASSERT_TRUE(probe->settles([&] { paragraph->viewport()->update(); }, kShownWithin));
        EXPECT_EQ(paragraph->text(), text);
        paragraph->selectAll();
        paragraph->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), text);
    }
}

// A change of appearance builds a long paragraph again on a worker thread; meanwhile the column
// keeps the paragraph's height, so the reader stays where they were in it.
TEST_F(UnbrokenTextOutputs, AnAppearanceChangeKeepsThePlaceInALongParagraph) {
    OutputView view(OutputsServices{loader});
    view.resize(700, 500);
    view.show();
    view.setValue(OutputType::markdown, QJsonValue(QStringLiteral("# Key\n\n") + wordsOf(run)));
    const auto paragraphShown = [&] {
        auto* markdown = qobject_cast<MarkdownOutputView*>(view.renderer());
        MarkdownBlockList* list = markdown ? markdown->blockList() : nullptr;
        if (!list || markdown->isParsing())
            return false;
        for (QWidget* widget : list->builtWidgets())
            if (auto* text = qobject_cast<AutoHeightTextView*>(widget);
                text && list->blockIndexOf(widget) == 1 && !text->isBuilding())
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(paragraphShown, kShownWithin));
    MarkdownBlockList* list = qobject_cast<MarkdownOutputView*>(view.renderer())->blockList();
    QScrollBar* bar = list->verticalScrollBar();
    // Near the end, which an estimate of the paragraph's height may not reach.
    ASSERT_TRUE(waitUntil(
        [&] {
            bar->setValue(bar->maximum());
            view.grab();
            return bar->value() == bar->maximum();
        },
        kShownWithin));
    const int place = bar->value();
    ASSERT_GT(place, 10000);

    QPalette dark = view.palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    view.setPalette(dark);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), place) << "while the paragraph is built again";
    ASSERT_TRUE(waitUntil(paragraphShown, kShownWithin));
    view.grab();
    EXPECT_EQ(bar->value(), place);
}

// A streamed answer whose one paragraph grows past the length built on a worker thread (as the
// Playground shows it, in a view as tall as its content): each new state is built while the last
// one stays on screen, never a blank paragraph between them.
TEST_F(UnbrokenTextOutputs, AGrowingLongParagraphKeepsShowingWhileItIsBuilt) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* markdown = new MarkdownOutputView(loader, MarkdownOutputView::Scrolling::none);
    area.setWidget(markdown);
    area.resize(700, 500);
    area.show();
    const QString words = wordsOf(run);
    int blankTurns = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (auto* text : markdown->renderedContent()->findChildren<AutoHeightTextView*>()) {
            blankTurns += text->isBuilding() && text->document()->characterCount() <= 1 ? 1 : 0;
            // As a scroll area deciding whether it needs its bar does, at any moment: the width
            // measured last stays until the paragraph is painted again.
            text->heightForWidth(text->width() - 17);
        }
    });
    const auto shown = [&](qsizetype length) {
        return waitUntil(
            [&] {
                auto* text = markdown->renderedContent()->findChild<AutoHeightTextView*>();
                return !markdown->isParsing() && text && !text->isBuilding() &&
                       text->document()->characterCount() > length;
            },
            kShownWithin);
    };
    markdown->setText(words.left(40000));
    ASSERT_TRUE(shown(40000));
    watch.start();
    for (const qsizetype length : {80000, 160000, 320000}) {
        markdown->setText(words.left(length));
        ASSERT_TRUE(shown(length)) << length;
    }
    EXPECT_EQ(blankTurns, 0);
    auto* text = markdown->renderedContent()->findChild<AutoHeightTextView*>();
    EXPECT_EQ(text->text(), words.left(320000));
}

// A mixed output's text block holding the run, in the output editor: it shows at once, takes a
// keystroke at its end and keeps the text as stored, no character added where it is cut.
TEST_F(UnbrokenTextOutputs, AMixedBlockEditsTheRunAsItIs) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* editor = new MixedBlocksEditor;
    area.setWidget(editor);
    area.resize(700, 500);
    area.show();
    cadrel::core::MixedBlockDraft block;
    block.text = run;
    auto* probe = new cadrel::test::PaintProbe(editor);
    // A box that lays the run out whole takes about ten seconds for each; these take a fraction of one.
    constexpr int kEditedWithin = 8000;
    ASSERT_TRUE(probe->settles([&] { editor->setBlocks({block}); }, kEditedWithin));
    auto* box = editor->findChild<QPlainTextEdit*>(QStringLiteral("blockText"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    ASSERT_TRUE(probe->settles([&] { QTest::keyClicks(box, QStringLiteral("=")); }, kEditedWithin,
                               [&] { return editor->blocks().first().text.size() == run.size() + 1; }));
    EXPECT_EQ(editor->blocks().first().text, run + "=");
}

// A link whose title and description are one unbroken run (outside content): its card shows the
// start of each within its lines at once, and is as tall as a card of a short title.
TEST_F(UnbrokenTextOutputs, ALinkCardShowsTheStartOfAnUnbrokenTitleAtOnce) {
    cadrel::core::OutputNormalizer::LinkItem link;
    link.url = QStringLiteral("https://example.com/") + run.left(4096);
    link.title = run;
    link.description = run;
    QWidget window;
    auto* probe = new cadrel::test::PaintProbe(&window);
    LinkPreviewCard* card = nullptr;
    ASSERT_TRUE(probe->settles(
        [&] {
            card = new LinkPreviewCard(loader, link, 0, &window);
            window.resize(LinkPreviewCard::kWidth + 20, LinkPreviewCard::heightFor(link) + 20);
            window.show();
        },
        8000));
    cadrel::core::OutputNormalizer::LinkItem brief = link;
    brief.title = QStringLiteral("Title");
    brief.description = QStringLiteral("Description");
    EXPECT_LE(LinkPreviewCard::heightFor(link), LinkPreviewCard::heightFor(brief) + 80);
    EXPECT_EQ(card->link().title, run);
}

} // namespace
