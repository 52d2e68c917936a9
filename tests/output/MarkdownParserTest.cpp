/*
 * Pins down which blocks the Markdown parser makes of a text. Most tests are tables of source and
 * expected result: the source is parsed, the block list is flattened into one line of shorthand,
 * and the two strings are compared. The last tests look at the blocks themselves, at how they
 * compare and whether they share the source text. The dialect is narrower than common Markdown, so
 * the tables are the reference for its edges.
 */
#include "core/output/MarkdownParser.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using Kind = cadrel::core::MarkdownBlockKind;

namespace {

MarkdownBlocks parse(const char* text) {
    return MarkdownParser::parseBlocks(QString::fromUtf8(text));
}

// A compact description of a block list, so each case reads as one line.
QString describe(const MarkdownBlocks& blocks) {
    QStringList out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const MarkdownBlock b = blocks.at(i);
        switch (b.kind()) {
        case Kind::heading:
            // The shorthand shows the level and the text as the block gives them, so a stray space
            // or carriage return shows up in the comparison.
            out << QStringLiteral("h%1[%2]").arg(b.level()).arg(b.text());
            break;
        case Kind::paragraph:
            out << QStringLiteral("p[%1]").arg(b.text());
            break;
        case Kind::blockquote:
            out << QStringLiteral("q[%1]").arg(b.text());
            break;
        case Kind::codeBlock:
            out << QStringLiteral("code(%1)[%2]").arg(b.language(), b.text());
            break;
        case Kind::unorderedList:
            out << QStringLiteral("ul[%1]").arg(b.items().join(QLatin1Char('|')));
            break;
        case Kind::orderedList:
            // Items are joined by a bar and the written numbers are not shown, so a list of 1. and
            // 7. reads ol[a|b].
            out << QStringLiteral("ol[%1]").arg(b.items().join(QLatin1Char('|')));
            break;
        case Kind::image:
            out << QStringLiteral("img[%1](%2)").arg(b.alt(), b.url());
            break;
        // The header comes from items() and is set off by a slash; cells are joined by commas and
        // rows by semicolons, as in table[A,B/1,2;3].
        case Kind::table: {
            QStringList rows;
            for (const QStringList& row : b.rows())
                rows << row.join(QLatin1Char(','));
            out << QStringLiteral("table[%1/%2]")
                       .arg(b.items().join(QLatin1Char(',')), rows.join(QLatin1Char(';')));
            break;
        }
        case Kind::horizontalRule:
            out << QStringLiteral("hr");
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}

struct Case {
    const char* markdown;
    const char* blocks;
};

void expectCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(describe(parse(c.markdown)), QString::fromUtf8(c.blocks)) << c.markdown;
}

} // namespace

// A heading marker with no text makes no block at all, rather than an empty heading.
TEST(MarkdownParser, EmptyAndBlankTextsYieldNothing) {
    expectCases({{"", ""}, {"\n \n\t\n", ""}, {"# ", ""}, {"# \n## ", ""}});
}

// Levels one to three are headings, while four hashes stay paragraph text. The marker must start
// the line and takes exactly one space with it, so a second space and any closing hashes remain in
// the title.
TEST(MarkdownParser, Headings) {
    expectCases({
        {"# Title", "h1[Title]"},
        {"###  Two", "h3[ Two]"},
        {"## Title ##", "h2[Title ##]"},
        {"#### Deep", "p[#### Deep]"},
        {"#NoSpace", "p[#NoSpace]"},
        {"  # Indented", "p[  # Indented]"},
    });
}

// Only a fence at the very start of a line opens or closes a block. Text after a closing fence is
// dropped, and a missing language reads as plaintext. An unclosed block runs to the end of the
// text and keeps the final break: "x\n" stays "x\n".
TEST(MarkdownParser, CodeFences) {
    expectCases({
        {"```json\n  {\n\n}\n```", "code(json)[  {\n\n}]"},
        {"``` js \nx\n```", "code(js)[x]"},
        {"```\nx\n```", "code(plaintext)[x]"},
        {"```\n  ```\n```", "code(plaintext)[  ```]"},
        {"  ```\nx", "p[  ``` x]"},
        {"```\n# x\n- y\n```after\ntail", "code(plaintext)[# x\n- y] p[tail]"},
        {"```\nrest\nof text", "code(plaintext)[rest\nof text]"},
        {"para\n```", "p[para] code(plaintext)[]"},
        {"```\nx\n", "code(plaintext)[x\n]"},
        {"```\n\n```", "code(plaintext)[]"},
    });
}

// Quotes are one block per line. A rule is hyphens without inner spaces, so "- - -" is a list item
// holding "- -". An image must fill its line; a bare address becomes one only with http or https,
// an image extension in either case, and no space.
TEST(MarkdownParser, QuotesRulesAndImages) {
    expectCases({
        {"> a\n> b", "q[a] q[b]"},
        {">a", "p[>a]"},
        {">", "p[>]"},
        {"---", "hr"},
        {"  -----  ", "hr"},
        {"***", "p[***]"},
        {"- - -", "ul[- -]"},
        {"![Logo](x.png)", "img[Logo](x.png)"},
        {"  ![Logo](x.png)  ", "img[Logo](x.png)"},
        {"![](x.png)", "img[](x.png)"},
        {"![Chart (dark)](x.png)", "img[Chart (dark)](x.png)"},
        {"![Logo](x.png) after", "p[![Logo](x.png) after]"},
        {"https://a.test/p.PNG", "img[](https://a.test/p.PNG)"},
        {"http://a.test/p.jpeg?w=1&h=2", "img[](http://a.test/p.jpeg?w=1&h=2)"},
        {"https://a.test/doc.pdf", "p[https://a.test/doc.pdf]"},
        {"a.test/p.png", "p[a.test/p.png]"},
        {"https://a.test/p q.png", "p[https://a.test/p q.png]"},
    });
}

// The marker and one space are removed, so "-   a" keeps two spaces. A blank line ends a list,
// which makes the next item start a new one, and digits outside ASCII count as numbers.
TEST(MarkdownParser, Lists) {
    expectCases({
        {"- a\n* b", "ul[a|b]"},
        {"-a", "p[-a]"},
        {"+ a", "p[+ a]"},
        {"  - a", "p[  - a]"},
        {"-   a", "ul[  a]"},
        {"1. a\n7. b", "ol[a|b]"},
        {"1) a", "p[1) a]"},
        {"1. a\n\n2. b", "ol[a] ol[b]"},
        {"\u0661. arabic-indic digit", "ol[arabic-indic digit]"},
    });
}

// Lines are joined by one space and keep their indentation, so "a" and "  b" end up three spaces
// apart. An image or a table does not interrupt a paragraph, while an empty heading ends it and
// leaves no block.
TEST(MarkdownParser, ParagraphsStopAndJoinAsWritten) {
    expectCases({
        {"a\n  b", "p[a   b]"},
        {"a\n- b", "p[a] ul[b]"},
        {"a\n> b", "p[a] q[b]"},
        {"a\n---", "p[a] hr"},
        {"a\n# b", "p[a] h1[b]"},
        {"a\n```\nx\n```", "p[a] code(plaintext)[x]"},
        {"a\n![i](x.png)", "p[a ![i](x.png)]"},
        {"a\n| b |\n|---|", "p[a | b | |---|]"},
        {"a\n# ", "p[a]"},
    });
}

// A table needs a separator line with a pipe in it: "---" under a header is a rule and ":--" is
// plain text. Rows are not padded to the header's width, so "| 3 |" stays a single cell.
TEST(MarkdownParser, Tables) {
    expectCases({
        {"| A | B |\n|---|:-:|\n| 1 | 2 |\n| 3 |", "table[A,B/1,2;3]"},
        {"A | B\n--- | ---\nx | y", "table[A,B/x,y]"},
        {"| a || b |\n|---|", "table[a,,b/]"},
        {"| A |\n|---|\n| 1 |\n\n| 2 |", "table[A/1] p[| 2 |]"},
        {"a | b\n---", "p[a | b] hr"},
        {"a | b\n:--", "p[a | b :--]"},
        {"a | b\nplain", "p[a | b plain]"},
        {"x\n\n| A |\n|---|\n", "p[x] table[A/]"},
        {"| A |\n|---|\n| 1 |\n| 2 |\n# h", "table[A/1;2] h1[h]"},
    });
    EXPECT_EQ(MarkdownParser::parseTableRow(QStringLiteral("|")), QStringList{QString()});
    EXPECT_EQ(MarkdownParser::parseTableRow(QStringLiteral("x")), QStringList{QStringLiteral("x")});
    // A backslash does not escape the pipe: the cell is split there and the backslash stays in the
    // first half.
    EXPECT_EQ(MarkdownParser::parseTableRow(QStringLiteral("| a \\| b |")),
              (QStringList{QStringLiteral("a \\"), QStringLiteral("b")}));
}

// Lines are split at the line feed alone, so a line holding just a carriage return is not blank
// and does not end a paragraph. In a table it follows the closing pipe and becomes an extra cell.
// Headings, rules and bracketed images shed it.
TEST(MarkdownParser, CarriageReturnsStayInTheirLines) {
    expectCases({
        {"# Title\r\nnext\r\n", "h1[Title] p[next\r]"},
        {"a\r\n\r\nb", "p[a\r \r b]"},
        {"---\r\n", "hr"},
        {"![Logo](x.png)\r\n", "img[Logo](x.png)"},
        {"https://a.test/p.png\r\n", "img[](https://a.test/p.png\r)"},
        {"```\r\nx\r\n```\r\n", "code(\r)[x\r]"},
        {"- a\r\n- b\r\n", "ul[a\r|b\r]"},
        {"| A |\r\n|---|\r\n| 1 |\r\n", "table[A,\r/1,\r]"},
    });
}

TEST(MarkdownParser, SameTextSameBlocks) {
    const QString text = QStringLiteral("# a\n\npara *x*\n\n| a | b |\n|--|--|\n| 1 | 2 |\n");
    EXPECT_EQ(MarkdownParser::parseBlocks(text), MarkdownParser::parseBlocks(text));
}

// A block is what it reads from its lines: the same lines make equal blocks wherever they lie, so
// a text that grows keeps its unchanged leading blocks.
TEST(MarkdownParser, BlocksCompareByTheirLines) {
    const MarkdownBlocks grown = MarkdownParser::parseBlocks(QStringLiteral("# a\n\n- x\n- y\n\npara"));
    const MarkdownBlocks first = MarkdownParser::parseBlocks(QStringLiteral("# a\n\n- x\n- y\n\npa"));
    // Stops the test before at(2) could read past the end of a shorter list.
    ASSERT_EQ(grown.size(), 3);
    EXPECT_TRUE(grown.at(0) == first.at(0));
    EXPECT_TRUE(grown.at(1) == first.at(1));
    EXPECT_FALSE(grown.at(2) == first.at(2));
    EXPECT_FALSE(grown == first);
    // The list lies in the middle of one text and at the start of another, so its position must
    // not enter the comparison.
    EXPECT_TRUE(grown.at(1) == MarkdownParser::parseBlocks(QStringLiteral("- x\n- y")).at(0));
    // Items x and y are the same in both, so only the kind of list tells them apart.
    EXPECT_FALSE(grown.at(1) == MarkdownParser::parseBlocks(QStringLiteral("1. x\n2. y")).at(0));
    EXPECT_FALSE(MarkdownParser::parseBlocks(QStringLiteral("# a")).at(0) ==
                 MarkdownParser::parseBlocks(QStringLiteral("## a")).at(0));
}

// The blocks refer to the text rather than copy it: a long text costs its blocks little.
TEST(MarkdownParser, BlocksShareTheText) {
    const QString text = QString::fromUtf8("# a\n\npara\n");
    // isSharedWith holds only while both strings use the same buffer, so a copy made while parsing
    // would fail here even with equal characters.
    EXPECT_TRUE(MarkdownParser::parseBlocks(text).source().isSharedWith(text));
}
