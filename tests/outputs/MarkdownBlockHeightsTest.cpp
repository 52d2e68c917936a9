// A markdown sample output opened on a tab that was not shown yet: its blocks are built and
// measured at the width a widget has before it is laid out, and measured again once the tab shows
// at its real width. Each block then stands exactly as tall as its text at the column's width, the
// same as when the blocks are built again.
#include "app/outputs/AutoHeightTextView.h"
#include "app/outputs/MarkdownBlockList.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/OutputsServices.h"
#include "app/outputs/RemoteImageLoader.h"
#include "tests/support/WaitUntil.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace cadrel::app;
using cadrel::test::waitUntil;

namespace {

class MarkdownBlockHeights : public ::testing::Test {
protected:
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader{&network, cache.path()};
};

// Every block's height in the column, in block order.
QList<int> columnHeights(const MarkdownBlockList& list) {
    QList<int> heights;
    for (qsizetype i = 0; i < list.heights().size(); ++i)
        heights.append(list.heights().height(i));
    return heights;
}

// How tall each text block's document is when laid out at the column's width, and the column's
// height for every other block.
QList<int> laidOutHeights(const MarkdownBlockList& list) {
    const int width = list.viewport()->width() - 2 * MarkdownBlockList::kMargin;
    QList<int> heights = columnHeights(list);
    for (QWidget* widget : list.builtWidgets()) {
        const auto* text = qobject_cast<const AutoHeightTextView*>(widget);
        if (!text)
            continue;
        const std::unique_ptr<QTextDocument> copy(text->document()->clone());
        copy->setTextWidth(width);
        heights[list.blockIndexOf(widget)] = int(std::ceil(copy->size().height())) + 2;
    }
    return heights;
}

TEST_F(MarkdownBlockHeights, ABlockFirstShownIsAsTallAsItsTextAtTheColumnsWidth) {
    const struct {
        const char* shape;
        const char* markdown;
    } cases[] = {
        {"heading then paragraph", "## Why {{topic}} matters\n\nThe problem, and who it affects."},
        {"heading then list", "## Why {{topic}} matters\n- The problem\n- Who it affects"},
        {"nested list", "- First step\n  - Read the brief\n  - Ask\n- Common mistakes"},
        {"code block", "## Example\n\n```python\nprint('hello')\n```\n\nThen run it."},
        {"quote", "> Quoted words that say\n> what matters\n\nAfter the quote."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // As the prompt's detail opens its sample output: on a page of a stack that shows another
        // page, built before the page is shown and laid out.
        QWidget window;
        window.setPalette(cadrel::theme::SystemColors::lightPalette());
        auto* stack = new QStackedWidget;
        stack->addWidget(new QWidget);
        (new QVBoxLayout(&window))->addWidget(stack);
        // Short enough that the blocks as first measured need the scroll bar, which then stays.
        window.resize(640, 240);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* page = new QWidget(stack);
        auto* output = new OutputView(OutputsServices{loader}, page);
        (new QVBoxLayout(page))->addWidget(output);
        output->setStoredOutput(cadrel::core::OutputType::markdown,
                                QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{c.markdown})
                                                      .toJson(QJsonDocument::Compact)
                                                      .sliced(1)
                                                      .chopped(1)));
        stack->addWidget(page);
        stack->setCurrentWidget(page);
        auto* view = qobject_cast<MarkdownOutputView*>(output->renderer());
        ASSERT_TRUE(view);
        MarkdownBlockList* list = view->blockList();
        ASSERT_TRUE(waitUntil([&] {
            return list->isVisible() && !view->blocks().isEmpty() &&
                   list->builtCount() == view->blocks().size();
        }));
        EXPECT_TRUE(waitUntil([&] { return columnHeights(*list) == laidOutHeights(*list); }, 5000))
            << "column " << testing::PrintToString(columnHeights(*list)) << ", laid out "
            << testing::PrintToString(laidOutHeights(*list));
        const QList<int> first = columnHeights(*list);

        // The blocks built again, as an appearance switch does.
        window.setPalette(cadrel::theme::SystemColors::darkPalette());
        EXPECT_TRUE(waitUntil([&] { return columnHeights(*list) == first; }, 5000))
            << "first shown " << testing::PrintToString(first) << ", built again "
            << testing::PrintToString(columnHeights(*list));
    }
}

} // namespace
