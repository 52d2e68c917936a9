#include "app/library-model/LibrarySearch.h"

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::LibrarySearch::isTagActive;
using app::LibrarySearch::parseSearch;
using app::LibrarySearch::searchAfterTagTap;

struct ParseCase {
    const char* text;
    QStringList tags;
    const char* freeText;
};

TEST(SearchParsing, SplitsTagTermsFromWords) {
    const ParseCase cases[] = {
        {"", {}, ""},
        {"hello", {}, "hello"},
        {"#ai", {"ai"}, ""},
        {"#AI writing", {"AI"}, "writing"},
        {"a   b", {}, "a b"}, // runs of spaces collapse to one
        {"  lead trail  ", {}, "lead trail"},
        {"#", {}, "#"},      // a lone "#" is text
        {"##x", {"#x"}, ""}, // "#" and a letter after the first "#"
        {"#a #b word", {"a", "b"}, "word"},
        {"a\tb", {}, "a\tb"}, // only U+0020 separates
        {"x #é y", {"é"}, "x y"},
        {"#\u0301", {}, "#\u0301"}, // "#" plus a combining mark is one character
        {"#e\u0301", {"e\u0301"}, ""},
    };
    for (const ParseCase& c : cases) {
        const app::ParsedSearch parsed = parseSearch(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.tagTerms, c.tags) << c.text;
        EXPECT_EQ(parsed.freeText, QString::fromUtf8(c.freeText)) << c.text;
    }
}

struct ChipCase {
    const char* tag;
    const char* query;
    bool active;
};

// The chip's active look and its click agree: both ignore case and surrounding spaces and tabs.
TEST(SearchParsing, TagChipActiveAndClickAgreeIgnoringCase) {
    const ChipCase cases[] =
        {
            {"AI", "#ai", true},       {"AI", "  #ai \t", true}, {"ai", "#AI", true},
            {"ai", "#ai more", false}, {"ai", "#aix", false},    {"ai", "", false},
            {"ai", "#ai\n", false}, // line breaks are not trimmed
        };
    for (const ChipCase& c : cases) {
        const QString tag = QString::fromUtf8(c.tag);
        const QString query = QString::fromUtf8(c.query);
        EXPECT_EQ(isTagActive(tag, query), c.active) << c.tag << " / " << c.query;
        EXPECT_EQ(searchAfterTagTap(tag, query), c.active ? QString() : "#" + tag)
            << c.tag << " / " << c.query;
    }
}

} // namespace
} // namespace cadrel::test
