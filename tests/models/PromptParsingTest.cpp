/*
 * Checks the placeholder parser at three levels: splitting text into plain and variable tokens,
 * listing the distinct names, and filling in values. The tests are mostly tables of input and
 * expected result, and a failing row prints its input. Name trimming and matching follow the same
 * rules at all three levels, so a change to the tokenizer is likely to show up in the later tests
 * too.
 */
#include "core/models/PromptParsing.h"

#include "tests/support/QtPrinters.h"
#include <gtest/gtest.h>

using namespace cadrel::core;
using PromptParsing::Token;

namespace {

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

TEST(PromptParsing, Tokenizer) {
    struct Case {
        QString input;
        QList<Token> tokens;
    };
    // A variable ends at the first "}}", so "{{{a}}}" yields the name "{a" and a leftover "}". A
    // lone brace inside, as in "{{a}b}}", leaves everything as text. "{{}}" is text too, while
    // blanks between the braces give an empty name. Trimming removes spaces, tabs, U+00A0 and
    // U+3000 but keeps line breaks: " \nx\n\t" becomes "\nx\n".
    const QList<Case> cases = {
        {"", {}},
        {"plain", {Token::text("plain")}},
        {"Hi {{ name }}!", {Token::text("Hi "), Token::variable("name"), Token::text("!")}},
        {"{{name", {Token::text("{{name")}},
        {"{{}}", {Token::text("{{}}")}},
        {"{{   }}", {Token::variable("")}},
        {"{{{a}}}", {Token::variable("{a"), Token::text("}")}},
        {"{{a}b}}", {Token::text("{{a}b}}")}},
        {"{{a/b c}}", {Token::variable("a/b c")}},
        {"{{first\nsecond}}", {Token::variable("first\nsecond")}},
        {"{{ \nx\n\t}}", {Token::variable("\nx\n")}},
        {"{{a}}{{b}}", {Token::variable("a"), Token::variable("b")}},
        {"x{{a}} {{b}}y",
         {Token::text("x"), Token::variable("a"), Token::text(" "), Token::variable("b"), Token::text("y")}},
        {text(u"{{\u00A0n\u3000}}"), {Token::variable("n")}},
        {"{{a}} }} {{", {Token::variable("a"), Token::text(" }} {{")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PromptParsing::tokenize(c.input), c.tokens) << c.input.toStdString();
}

TEST(PromptParsing, VariableNamesAreDistinctInFirstSeenOrder) {
    // "{{ b }}" trims to a name already seen and is dropped, while "B" stays because case counts.
    EXPECT_EQ(PromptParsing::variableNames("{{b}} {{a}} {{ b }} {{B}}"), QStringList({"b", "a", "B"}));
    EXPECT_EQ(PromptParsing::variableNames("{{  }}"), QStringList{""});
    EXPECT_TRUE(PromptParsing::variableNames("no placeholders").isEmpty());
    // "é" precomposed and as e + combining acute are one name.
    EXPECT_EQ(PromptParsing::variableNames(text(u"{{caf\u00E9}} {{cafe\u0301}}")),
              QStringList{text(u"caf\u00E9")});
}

TEST(PromptParsing, Substitution) {
    const QHash<QString, QString> values = {
        {"name", "Ada"}, {"blank", "  \t"}, {"spaced", " x "},      {"newline", "\n"},
        {"empty", ""},   {"unused", "zzz"}, {"nested", "{{name}}"},
    };
    struct Case {
        QString input;
        QString expected;
    };
    // A name with no usable value is written back in trimmed form, so "{{ blank }}" becomes
    // "{{blank}}". Empty values and those of only spaces and tabs count as unfilled, but "\n" is
    // inserted, and " x " goes in untrimmed. "{{{name}}}" looks up "{name", finds nothing and so
    // comes out unchanged.
    const QList<Case> cases = {
        {"", ""},
        {"no placeholders", "no placeholders"},
        {"Hi {{name}}!", "Hi Ada!"},
        {"Hi {{ name }}{{name}}", "Hi AdaAda"},
        {"[{{blank}}]", "[{{blank}}]"},
        {"[{{ blank }}]", "[{{blank}}]"},
        {"[{{empty}}]", "[{{empty}}]"},
        {"[{{spaced}}]", "[ x ]"},
        {"[{{newline}}]", "[\n]"},
        {"[{{ missing }}]", "[{{missing}}]"},
        {"{{   }}", "{{}}"},
        {"{{{name}}}", "{{{name}}}"},
        {"{{Name}}", "{{Name}}"},
        // Values are inserted once; placeholders inside a value are not filled again.
        {"{{nested}} {{name}}", "{{name}} Ada"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PromptParsing::substitute(c.input, values), c.expected) << c.input.toStdString();
}

TEST(PromptParsing, LookupTreatsCanonicallyEquivalentNamesAsEqual) {
    // QString equality and hashing compare code units, so a plain QHash lookup with the
    // precomposed spelling would miss this decomposed key.
    const QHash<QString, QString> values = {{text(u"cafe\u0301"), "X"}};
    EXPECT_EQ(PromptParsing::substitute(text(u"{{caf\u00E9}}"), values), "X");
    // A blank entry under one spelling never hides a filled entry under the other.
    const QHash<QString, QString> both = {{text(u"cafe\u0301"), "Y"}, {text(u"caf\u00E9"), " "}};
    EXPECT_EQ(PromptParsing::substitute(text(u"{{caf\u00E9}}"), both), "Y");
}
