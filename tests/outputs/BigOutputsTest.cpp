// Long sample outputs show at once and bounded: code goes in by slices, only part of a very long
// one unless the reader asks for all of it, and a long list of links shows its first cards.
#include "app/outputs/CodeBlockView.h"
#include "app/outputs/LinkPreviewCard.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/OutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

using namespace cadrel::app;
using cadrel::core::OutputType;
using cadrel::test::waitUntil;
namespace ON = cadrel::core::OutputNormalizer;

namespace {

class BigOutputs : public ::testing::Test {
protected:
    QNetworkAccessManager network;
    QTemporaryDir cache;
    RemoteImageLoader loader{&network, cache.path()};
};

// Numbered lines of code, about `characters` long.
QString codeOf(qsizetype characters) {
    QString code;
    for (int i = 0; code.size() < characters; ++i)
        code += QStringLiteral("    \"key%1\": \"value number %1 of a long sample\",\n").arg(i);
    return code;
}

} // namespace

TEST_F(BigOutputs, LongCodeGoesInBySlicesAndIsHeldBackUntilShowAll) {
    const QString code = codeOf(3 * CodeBlockView::kSliceCharacters);
    CodeBlockView view(QStringLiteral("json"), code);
    ASSERT_GT(code.size(), view.shownCharacterLimit());
    EXPECT_LE(view.filledCharacters(), CodeBlockView::kSliceCharacters) << "one slice at once";
    EXPECT_LE(view.targetCharacters(), view.shownCharacterLimit());
    EXPECT_TRUE(code.left(view.targetCharacters()).endsWith(QLatin1Char('\n'))) << "whole lines only";
    EXPECT_FALSE(view.showAllButton()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return view.filledCharacters() == view.targetCharacters(); }));
    EXPECT_EQ(view.textView()->toPlainText(), code.left(view.targetCharacters()));

    view.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), code) << "Copy takes the whole code";

    view.showAllButton()->click();
    EXPECT_TRUE(view.showAllButton()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return view.filledCharacters() == code.size(); }));
    EXPECT_EQ(view.textView()->toPlainText(), code);
    EXPECT_EQ(view.textView()->document()->blockCount(), code.count(QLatin1Char('\n')) + 1);
}

TEST_F(BigOutputs, GrowingCodeTakesInOnlyItsTail) {
    CodeBlockView view(QStringLiteral("plaintext"), QStringLiteral("first line\n"));
    QTextCursor selection(view.textView()->document());
    selection.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    view.textView()->setTextCursor(selection);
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
    EXPECT_GT(code->textView()->verticalScrollBar()->maximum(), 0) << "the code scrolls, not the page";

}

TEST_F(BigOutputs, ALongLinkListShowsItsFirstCardsUntilShowAll) {
    QList<ON::LinkItem> links;
    for (int i = 0; i < 320; ++i)
        links.append(ON::LinkItem{QStringLiteral("https://site%1.test/page").arg(i), {}, {}, {}, {}});
    LinksOutputView view(loader, links);
    view.show();
    EXPECT_EQ(view.cards().size(), LinksOutputView::kShownCards);
    EXPECT_EQ(view.countLabelText(), QStringLiteral("320 links"));
    ASSERT_FALSE(view.showAllButton()->isHidden());
    view.copyAllButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text().count(QLatin1Char('\n')), 319) << "Copy all takes every link";

    view.showAllButton()->click();
    EXPECT_TRUE(view.showAllButton()->isHidden());
    EXPECT_LE(view.cards().size(), LinksOutputView::kShownCards + LinksOutputView::kSliceCards)
        << "the rest comes a slice at a time";
    ASSERT_TRUE(waitUntil([&] { return view.cards().size() == links.size(); }));
    EXPECT_EQ(view.cards().last()->link().url, QStringLiteral("https://site319.test/page"));
}
