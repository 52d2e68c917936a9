#include "app/outputs/MarkdownDocument.h"
#include "app/outputs/MarkdownHtml.h"
#include "core/output/MarkdownParser.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QWidget>

using cadrel::app::MarkdownDocument;
using cadrel::app::MarkdownHtml;

namespace {

QString properties(const QTextFormat& format) {
    QString out;
    QDebug debug(&out);
    debug.nospace();
    const auto all = format.properties();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        debug << Qt::hex << it.key() << Qt::dec << '=' << it.value() << ' ';
    return out;
}

// Everything that decides how a document looks: every frame, table cell, paragraph and run of
// text, in order, with all their formats.
void describe(QTextFrame* frame, QString& out) {
    out += QStringLiteral("frame ") + properties(frame->frameFormat()) + u'\n';
    if (auto* table = qobject_cast<QTextTable*>(frame))
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c)
                out += QStringLiteral("cell %1,%2 ").arg(r).arg(c) +
                       properties(table->cellAt(r, c).format()) + u'\n';
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            describe(child, out);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        out += QStringLiteral("block ") + properties(block.blockFormat()) + QStringLiteral("| ") +
               properties(block.charFormat()) + u'\n';
        for (auto run = block.begin(); !run.atEnd(); ++run)
            out += QStringLiteral("  [") + run.fragment().text() + QStringLiteral("] ") +
                   properties(run.fragment().charFormat()) + u'\n';
    }
}

QString described(QTextDocument& document) {
    QString out;
    describe(document.rootFrame(), out);
    return out;
}

QImage painted(QTextDocument& document, int width) {
    document.setTextWidth(width);
    QImage image(width, int(std::ceil(document.size().height())) + 1, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    return image;
}

struct Case {
    const char* name;
    const char* markdown;
    // Whether the direct way takes it (the rest go through the rich text).
    bool direct;
};

const Case kCases[] = {
    {"headings", "# One *big* title\n\n## Two `code` here\n\n### Three [link](https://a.test/x?y=1&z=2)",
     true},
    {"paragraph marks",
     "Plain **strong** and *emphasis*, __also__ _this_, `a <b>tag</b> & more`, ~~gone~~, and a "
     "[link](https://a.test/page \"t\") plus [mail](mailto:me@a.test) but [not](javascript:alert(1)).",
     true},
    {"nested marks", "**bold with *italic* inside** and *italic with **bold** inside* and **`code`**", true},
    {"marks that cross", "**a *b** c* and `x **y` z**", true},
    {"white space", "  lead\ttab  two\u00a0\u00a0no-break \u3000wide\u2028line  end  ", true},
    {"escapes", "5 < 6 > 4 && \"quoted\" 'single' &amp; &lt;b&gt; <i>not a tag</i> \\*x\\*", true},
    {"unicode", "Gr\u00fc\u00dfe \u4f60\u597d \U0001F600 \u05e9\u05dc\u05d5\u05dd \u200b zero width", true},
    {"long paragraph", nullptr, true},
    {"paragraph separator", "before\u2029after", false},
    {"odd characters", "nul\x01 soft\u00adhyphen bom\ufeff private\ue000 0\ue001 tab\there", true},
    {"inline image and bare address", "see ![alt](https://a.test/i.png) and https://a.test/bare", true},
    {"quote", "> a *quoted* line with a [link](https://a.test)", true},
    {"unordered list", "- first item\n- second with `code`\n- third **bold** [l](https://a.test)", true},
    {"ordered list", "3. three\n4. four\n5. five", true},
    {"nested list", "- outer\n  - inner one\n  - inner two\n- outer again", true},
    {"list with an empty item", "- a\n- \n- c", false},
    {"table", "| Name | *Value* | Note |\n|---|:---:|---:|\n| a | 1 | x |\n| b | 2 | `y` |\n| c | 3 |\n| d |",
     true},
    {"table with empty cells", "| A | |\n|---|---|\n| | 2 |", true},
    {"header only table", "| H | I |\n|---|---|", true},
    {"rule", "---", true},
};

class MarkdownDocuments : public ::testing::TestWithParam<Case> {};

// The document made directly is the one the rich text gave, format for format, in light and dark;
// and it paints alike.
TEST_P(MarkdownDocuments, AreTheDocumentsTheRichTextGave) {
    const Case& c = GetParam();
    QString markdown = c.markdown ? QString::fromUtf8(c.markdown) : QString();
    if (!c.markdown) {
        for (int i = 0; i < 400; ++i)
            markdown += QStringLiteral("word%1 with *some* marks, ").arg(i);
    }
    const auto blocks = cadrel::core::MarkdownParser::parseBlocks(markdown);
    ASSERT_FALSE(blocks.isEmpty());
    for (const QPalette& palette :
         {cadrel::theme::SystemColors::lightPalette(), cadrel::theme::SystemColors::darkPalette()}) {
        QWidget widget;
        widget.setPalette(palette);
        const MarkdownHtml::Colors colors = MarkdownHtml::Colors::forWidget(&widget);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("block %1").arg(i).toStdString());
            QTextDocument read;
            read.setDocumentMargin(0);
            read.setHtml(MarkdownHtml::document(blocks.at(i), colors));
            QTextDocument built;
            built.setDocumentMargin(0);
            // What a view's document held before does not show through.
            built.setHtml(QStringLiteral("<table><tr><td><b>old</b></td></tr></table>"));
            if (c.direct) {
                EXPECT_TRUE(MarkdownDocument::build(built, blocks.at(i), colors));
            }
            MarkdownDocument::fill(built, blocks.at(i), colors);
            const QStringList builtLines = described(built).split(u'\n');
            const QStringList readLines = described(read).split(u'\n');
            for (qsizetype l = 0; l < std::max(builtLines.size(), readLines.size()); ++l)
                if (builtLines.value(l) != readLines.value(l)) {
                    ADD_FAILURE() << "line " << l << "\n built: " << builtLines.value(l).toStdString()
                                  << "\n read:  " << readLines.value(l).toStdString();
                    break;
                }
            EXPECT_EQ(built.toPlainText(), read.toPlainText());
            EXPECT_TRUE(painted(built, 420) == painted(read, 420)) << "paints as the rich text did";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Constructs, MarkdownDocuments, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

} // namespace
