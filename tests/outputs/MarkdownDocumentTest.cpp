#include "app/outputs/MarkdownDocument.h"
#include "app/outputs/DrawnText.h"
#include "app/outputs/MarkdownHtml.h"
#include "core/output/MarkdownParser.h"
#include "theme/LongLineBreaks.h"
#include "theme/SystemColors.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QWidget>

#include <vector>

using cadrel::app::MarkdownDocument;
using cadrel::app::MarkdownHtml;
using Kind = cadrel::core::MarkdownBlockKind;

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

// The document as the view shows it: its text, then the marks painted beside it.
QImage painted(QTextDocument& document, int width) {
    document.setTextWidth(width);
    QImage image(width, int(std::ceil(document.size().height())) + 1, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    MarkdownDocument::paintMarks(painter, document);
    return image;
}

// The text of a list's items or a quote, without markers or bar: the last cell of each row.
QString lastCells(QTextDocument& document) {
    const auto frames = document.rootFrame()->childFrames();
    auto* table = frames.isEmpty() ? nullptr : qobject_cast<QTextTable*>(frames.first());
    if (!table)
        return QStringLiteral("(no table)");
    QStringList texts;
    for (int r = 0; r < table->rows(); ++r) {
        const QTextTableCell cell = table->cellAt(r, table->columns() - 1);
        QTextCursor cursor(&document);
        cursor.setPosition(cell.firstPosition());
        cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        texts << cursor.selectedText();
    }
    return texts.join(u'\n');
}

QString repeated(const QString& text, int times) {
    QString out;
    for (int i = 0; i < times; ++i)
        out += text.arg(i);
    return out;
}

enum class Way {
    // Through the rich text.
    richText,
    // Made directly, as the rich text's document.
    direct,
    // A list or quote made directly as paragraphs with their marks painted beside them.
    paragraphs,
    // A pipe table made directly without borders, its grid painted over it.
    grid,
};

struct Case {
    const char* name;
    QString markdown;
    Way way;
};

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

std::vector<Case> cases() {
    return {
        {"headings",
         utf8("# One *big* title\n\n## Two `code` here\n\n### Three [link](https://a.test/x?y=1&z=2)"),
         Way::direct},
        {"paragraph marks",
         utf8("Plain **strong** and *emphasis*, __also__ _this_, `a <b>tag</b> & more`, ~~gone~~, and a "
              "[link](https://a.test/page \"t\") plus [mail](mailto:me@a.test) but "
              "[not](javascript:alert(1))."),
         Way::direct},
        {"nested marks",
         utf8("**bold with *italic* inside** and *italic with **bold** inside* and **`code`**"), Way::direct},
        {"marks that cross", utf8("**a *b** c* and `x **y` z**"), Way::direct},
        {"white space", utf8("  lead\ttab  two\u00a0\u00a0no-break \u3000wide\u2028line  end  "),
         Way::direct},
        {"escapes", utf8("5 < 6 > 4 && \"quoted\" 'single' &amp; &lt;b&gt; <i>not a tag</i> \\*x\\*"),
         Way::direct},
        {"escapes without marks", utf8("5 < 6 > 4 && \"quoted\" &amp; &lt;b&gt; <i>not a tag</i> \\x"),
         Way::direct},
        {"heading without marks", utf8("## A < b & \"c\"  with  spaces"), Way::direct},
        {"unicode",
         utf8("Gr\u00fc\u00dfe \u4f60\u597d \U0001F600 \u05e9\u05dc\u05d5\u05dd \u200b zero width"),
         Way::direct},
        {"long paragraph", repeated(QStringLiteral("word%1 with *some* marks, "), 400), Way::direct},
        {"paragraph separator", utf8("before\u2029after"), Way::richText},
        {"odd characters", utf8("nul\x01 soft\u00adhyphen bom\ufeff private\ue000 0\ue001 tab\there"),
         Way::direct},
        {"inline image and bare address", utf8("see ![alt](https://a.test/i.png) and https://a.test/bare"),
         Way::direct},
        {"quote", utf8("> a *quoted* line with a [link](https://a.test)"), Way::paragraphs},
        {"wrapping quote", QStringLiteral("> ") + repeated(QStringLiteral("quoted *word%1* "), 40),
         Way::paragraphs},
        {"quote of marks only", utf8("> **all `bold`**"), Way::paragraphs},
        {"unordered list", utf8("- first item\n- second with `code`\n- third **bold** [l](https://a.test)"),
         Way::paragraphs},
        {"ordered list", utf8("3. three\n4. four\n5. five"), Way::paragraphs},
        {"ordered list past nine", repeated(QStringLiteral("1. item %1\n"), 12), Way::paragraphs},
        {"nested list", utf8("- outer\n  - inner one\n  - inner two\n- outer again"), Way::paragraphs},
        {"wrapping list items",
         QStringLiteral("- ") + repeated(QStringLiteral("long **item** word%1 "), 30) +
             QStringLiteral("\n- short\n- ") + repeated(QStringLiteral("w%1 `c` "), 40),
         Way::paragraphs},
        {"list item in one long word", QStringLiteral("- short\n- ") + QString(300, u'x'), Way::paragraphs},
        {"list items of marks only", utf8("- `code only`\n- **bold** and *italic*\n- plain"), Way::direct},
        {"list item cut for display",
         QStringLiteral("- short\n- ") + repeated(QStringLiteral("piece%1 "), 400), Way::direct},
        {"list with an empty item", utf8("- a\n- \n- c"), Way::richText},
        {"table",
         utf8(
             "| Name | *Value* | Note |\n|---|:---:|---:|\n| a | 1 | x |\n| b | 2 | `y` |\n| c | 3 |\n| d |"),
         Way::grid},
        {"table without marks",
         utf8("| A & B | <b> |\n|---|---|\n|  spaced   out  | \"q\" |\n| \u00a0 | &lt; |"), Way::grid},
        {"table with empty cells", utf8("| A | |\n|---|---|\n| | 2 |"), Way::grid},
        {"header only table", utf8("| H | I |\n|---|---|"), Way::grid},
        {"rule", utf8("---"), Way::direct},
    };
}

class MarkdownDocuments : public ::testing::TestWithParam<Case> {};

// The document made directly is the one the rich text gave, format for format, in light and dark,
// or for a list or quote made as paragraphs the same text without its markers, or for a pipe table
// with its grid painted the same text; either way it paints alike, at a wide and a narrow width.
TEST_P(MarkdownDocuments, AreTheDocumentsTheRichTextGave) {
    const Case& c = GetParam();
    const auto blocks = cadrel::core::MarkdownParser::parseBlocks(c.markdown);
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
            if (c.way != Way::richText) {
                EXPECT_TRUE(MarkdownDocument::build(built, blocks.at(i), colors));
            }
            MarkdownDocument::fill(built, blocks.at(i), colors);
            const auto kind = blocks.at(i).kind();
            if (c.way == Way::paragraphs &&
                (kind == Kind::blockquote || kind == Kind::unorderedList || kind == Kind::orderedList)) {
                EXPECT_TRUE(built.rootFrame()->childFrames().isEmpty()) << "no table";
                EXPECT_EQ(built.toPlainText(), lastCells(read));
            } else if (c.way == Way::grid) {
                EXPECT_EQ(built.rootFrame()->childFrames().size(), 1) << "a table";
                EXPECT_EQ(built.toPlainText(), read.toPlainText());
            } else {
                const QStringList builtLines = described(built).split(u'\n');
                const QStringList readLines = described(read).split(u'\n');
                for (qsizetype l = 0; l < std::max(builtLines.size(), readLines.size()); ++l)
                    if (builtLines.value(l) != readLines.value(l)) {
                        ADD_FAILURE() << "line " << l << "\n built: " << builtLines.value(l).toStdString()
                                      << "\n read:  " << readLines.value(l).toStdString();
                        break;
                    }
                EXPECT_EQ(built.toPlainText(), read.toPlainText());
            }
            for (const int width : {420, 150}) {
                const QImage builtImage = painted(built, width);
                const QImage readImage = painted(read, width);
                EXPECT_TRUE(builtImage == readImage) << "paints as the rich text did at " << width << ": "
                                                     << builtImage.height() << " / " << readImage.height();
            }
        }
    }
}

// A block made of paragraphs, or a pipe table, is painted from layouts of its own, without a
// document, at the same places, pixel for pixel, and measured as tall, in light and dark and at a
// wide, a narrow and a very narrow width (a word longer than the line; a table, or a line, wider
// than that is left to its document); any other block is left to its document.
TEST_P(MarkdownDocuments, DrawnWithoutADocumentPaintAsTheirDocuments) {
    const Case& c = GetParam();
    const auto blocks = cadrel::core::MarkdownParser::parseBlocks(c.markdown);
    for (const QPalette& palette :
         {cadrel::theme::SystemColors::lightPalette(), cadrel::theme::SystemColors::darkPalette()}) {
        QWidget widget;
        widget.setPalette(palette);
        const MarkdownHtml::Colors colors = MarkdownHtml::Colors::forWidget(&widget);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("block %1").arg(i).toStdString());
            QTextDocument document;
            document.setDocumentMargin(0);
            MarkdownDocument::fill(document, blocks.at(i), colors);
            const auto drawn = MarkdownDocument::drawn(blocks.at(i), colors, document.defaultFont(),
                                                       document.defaultTextOption());
            bool drawable =
                c.way != Way::richText && blocks.at(i).kind() != Kind::horizontalRule &&
                (document.rootFrame()->childFrames().isEmpty() || blocks.at(i).kind() == Kind::table);
            for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
                drawable = drawable && b.length() - 1 <= cadrel::theme::LongLineBreaks::kLongestPiece;
            ASSERT_EQ(drawn != nullptr, drawable);
            if (!drawn)
                continue;
            for (const int width : {420, 150, 40}) {
                const QImage expected = painted(document, width);
                if (drawn->height(width) < 0) {
                    // A table wider than the page, or a line narrower than a character, is left to
                    // its document, which widens it.
                    EXPECT_GT(document.size().width(), width);
                    continue;
                }
                EXPECT_EQ(drawn->height(width), document.size().height()) << "at " << width;
                QImage image(expected.size(), QImage::Format_ARGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                drawn->draw(painter, width, QRectF(image.rect()));
                painter.end();
                EXPECT_TRUE(image == expected) << "paints as its document at " << width;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Constructs, MarkdownDocuments, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.replace(u' ', u'_');
                             return name.toStdString();
                         });

} // namespace
