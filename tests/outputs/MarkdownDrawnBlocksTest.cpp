// The output tab's markdown paints its headings, paragraphs, lists, quotes and tables from layouts
// of their own, without a text document, until something needs the document: the reader pointing at them,
// pressing, selecting, copying, a key or a screen reader. Then the document takes over and looks
// exactly the same. A rule keeps its document, and the widget of one that scrolled away shows the
// next rule as it is.
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "tests/support/DesktopOpenerSpy.h"
#include "tests/support/WaitUntil.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace cadrel::app;
using cadrel::core::OutputType;
using cadrel::test::waitUntil;

namespace {

const QString kMarkdown = QStringLiteral("# A *title*\n\n"
                                         "Some **strong** text and `code` that runs on.\n\n"
                                         "- first item\n- second [item](https://a.test/item)\n\n"
                                         "1. one\n2. two\n\n"
                                         "> a quoted line\n\n"
                                         "| A | B |\n|---|---|\n| 1 | 2 |\n\n"
                                         "---\n\n"
                                         "[Open the page](https://a.test/page)\n\n"
                                         "[Run it](javascript:alert(1))");

class MarkdownDrawnBlocks : public ::testing::Test {
protected:
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader{&network, cache.path()};
    QWidget window;
    OutputView* output = nullptr;

    void SetUp() override {
        window.setPalette(cadrel::theme::SystemColors::lightPalette());
        window.resize(700, 900);
        output = new OutputView(OutputsServices{loader}, &window);
        output->resize(window.size());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        output->setValue(OutputType::markdown, QJsonValue(kMarkdown));
        ASSERT_TRUE(waitUntil([&] {
            auto* markdown = qobject_cast<MarkdownOutputView*>(output->renderer());
            return markdown && !markdown->isParsing() && !markdown->blocks().isEmpty() &&
                   markdown->blockList()->builtCount() == markdown->blocks().size();
        }));
    }

    // The text views of the blocks, in block order.
    QList<AutoHeightTextView*> textViews() const {
        QList<AutoHeightTextView*> views;
        auto* markdown = qobject_cast<MarkdownOutputView*>(output->renderer());
        for (QWidget* widget : markdown->blockList()->builtWidgets())
            if (auto* view = qobject_cast<AutoHeightTextView*>(widget))
                views.append(view);
        return views;
    }
};

// Every block made of paragraphs, and the table, is drawn, and once its document is built it shows
// the same pixels at the same height, in light and in dark; the rule has its document.
TEST_F(MarkdownDrawnBlocks, DrawnBlocksLookTheSameOnceTheirDocumentIsBuilt) {
    for (const QPalette& palette :
         {cadrel::theme::SystemColors::lightPalette(), cadrel::theme::SystemColors::darkPalette()}) {
        window.setPalette(palette);
        // An appearance switch builds every block again.
        ASSERT_TRUE(waitUntil([&] { return textViews().size() == 9 && textViews().first()->isDrawn(); }));
        const QList<AutoHeightTextView*> views = textViews();
        const QList<bool> drawn = {true, true, true, true, true, true, false, true, true};
        for (qsizetype i = 0; i < views.size(); ++i) {
            SCOPED_TRACE(i);
            AutoHeightTextView* view = views.at(i);
            ASSERT_EQ(view->isDrawn(), drawn.at(i));
            if (!view->isDrawn())
                continue;
            const int height = view->height();
            const QImage before = view->grab().toImage();
            view->document();
            EXPECT_FALSE(view->isDrawn());
            EXPECT_EQ(view->heightForWidth(view->width()), height);
            EXPECT_TRUE(view->grab().toImage() == before) << "the same pixels from the document";
        }
    }
}

// A drawn paragraph is selected with the pointer and copied as the markdown's text, marks left
// out: a word double-clicked, then all of it.
TEST_F(MarkdownDrawnBlocks, APressedParagraphSelectsAndCopiesItsText) {
    AutoHeightTextView* paragraph = textViews().at(1);
    ASSERT_TRUE(paragraph->isDrawn());
    QWidget* surface = paragraph->viewport();
    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(8, surface->height() / 2));
    EXPECT_FALSE(paragraph->isDrawn()) << "a press builds the document";
    QTest::keyClick(paragraph, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Some"));
    QTest::keyClick(paragraph, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(paragraph, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Some strong text and code that runs on."));
    EXPECT_TRUE(textViews().at(0)->isDrawn()) << "the heading is not pressed, so it stays drawn";
}

// A link in a drawn paragraph opens when clicked, and only a web address.
TEST_F(MarkdownDrawnBlocks, ALinkClickedInADrawnParagraphOpensOnlyAWebAddress) {
    cadrel::test::DesktopOpenerSpy opener;
    const QList<AutoHeightTextView*> views = textViews();
    for (AutoHeightTextView* link : {views.at(7), views.at(8)}) {
        ASSERT_TRUE(link->isDrawn());
        QTest::mouseMove(link->viewport(), QPoint(4, 6));
        QTest::mouseClick(link->viewport(), Qt::LeftButton, {}, QPoint(4, 6));
    }
    EXPECT_EQ(opener.opened(), (QList<QUrl>{QUrl(QStringLiteral("https://a.test/page"))}));
}

// A screen reader that comes finds every block's text in its document, and blocks shown while it
// is there are built with theirs.
TEST_F(MarkdownDrawnBlocks, AScreenReaderReadsEveryBlocksText) {
    ASSERT_TRUE(textViews().at(1)->isDrawn());
    QAccessible::setActive(true);
    for (AutoHeightTextView* view : textViews())
        EXPECT_FALSE(view->isDrawn());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(textViews().at(1));
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->textInterface(), nullptr);
    EXPECT_EQ(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
              QStringLiteral("Some strong text and code that runs on."));
    // Built again (a change of appearance) while the reader is there.
    window.setPalette(cadrel::theme::SystemColors::darkPalette());
    EXPECT_TRUE(waitUntil([&] {
        const QList<AutoHeightTextView*> views = textViews();
        return views.size() == 9 && std::none_of(views.cbegin(), views.cend(),
                                                 [](const AutoHeightTextView* v) { return v->isDrawn(); });
    }));
    QAccessible::setActive(false);
}

// How the rule at block `index` of a column looks: its pixels (null when it is not built).
QImage ruleImage(const MarkdownBlockList& list, qsizetype index) {
    for (QWidget* widget : list.builtWidgets())
        if (list.blockIndexOf(widget) == index)
            return widget->grab().toImage();
    return {};
}

// Rules shown again after the column scrolled past them (through a change of width and one of
// appearance) look as a rule made for that column does, and every other block shows its own text.
TEST(MarkdownRules, ARuleShownAgainLooksAsANewOne) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader{&network, cache.path()};
    QString markdown;
    for (int i = 0; i < 60; ++i)
        markdown += QStringLiteral("Paragraph %1 with some words.\n\n---\n\n- item %1\n\n").arg(i);
    QWidget window;
    window.setPalette(cadrel::theme::SystemColors::lightPalette());
    window.resize(700, 600);
    auto* view = new MarkdownOutputView(loader, MarkdownOutputView::Scrolling::own, &window);
    view->resize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->setText(markdown);
    MarkdownBlockList* list = view->blockList();
    ASSERT_TRUE(waitUntil([&] { return !view->isParsing() && list->builtCount() > 0; }));
    const auto kind = [&](qsizetype index) { return list->blocks().at(index).kind(); };
    for (const QPalette& palette :
         {cadrel::theme::SystemColors::lightPalette(), cadrel::theme::SystemColors::darkPalette()}) {
        for (const int width : {700, 460}) {
            SCOPED_TRACE(width);
            window.setPalette(palette);
            window.resize(width, 600);
            view->resize(window.size());
            // A rule made for this column: the first one of a new view of the same text.
            MarkdownOutputView fresh(loader, MarkdownOutputView::Scrolling::own);
            fresh.setPalette(palette);
            fresh.resize(view->size());
            fresh.show();
            fresh.setText(markdown);
            ASSERT_TRUE(waitUntil([&] { return !fresh.isParsing() && fresh.blockList()->builtCount() > 2; }));
            QApplication::processEvents();
            ASSERT_EQ(fresh.blocks().at(1).kind(), cadrel::core::MarkdownBlockKind::horizontalRule);
            const QImage made = ruleImage(*fresh.blockList(), 1);
            ASSERT_FALSE(made.isNull());
            // Down to the end and back up, a view at a time.
            QScrollBar* bar = list->verticalScrollBar();
            QList<int> steps;
            for (int value = 0; value < bar->maximum(); value += list->viewport()->height())
                steps.append(value);
            steps.append(bar->maximum());
            for (qsizetype i = steps.size() - 2; i >= 0; --i)
                steps.append(steps.at(i));
            int rulesSeen = 0;
            for (const int value : std::as_const(steps)) {
                bar->setValue(value);
                QApplication::processEvents();
                for (QWidget* widget : list->builtWidgets()) {
                    // Blocks kept built out of view are measured again as they come into it.
                    if (!widget->geometry().intersects(list->viewport()->rect()))
                        continue;
                    const qsizetype index = list->blockIndexOf(widget);
                    SCOPED_TRACE(index);
                    auto* text = qobject_cast<AutoHeightTextView*>(widget);
                    ASSERT_NE(text, nullptr);
                    if (kind(index) != cadrel::core::MarkdownBlockKind::horizontalRule) {
                        EXPECT_TRUE(text->isDrawn() || !text->text().isEmpty());
                        continue;
                    }
                    ++rulesSeen;
                    EXPECT_TRUE(widget->grab().toImage() == made) << "a rule looks as a new one";
                }
            }
            EXPECT_GT(rulesSeen, 60);
        }
    }
}

} // namespace
