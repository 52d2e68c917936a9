// Arrow keys, inline edit commits, the tags working list, source links and suggestion answers.
#include "app/detail/InlineEditRules.h"
#include "app/detail/SourceLink.h"
#include "app/detail/SuggestionRequest.h"
#include "app/detail/TabKeyRule.h"
#include "app/detail/TagsDraft.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using app::DetailTab;
using app::TabKeyRule;
using Arrow = TabKeyRule::Arrow;

// One row of the arrow key table: the tab shown, the arrow pressed, the state around the key
// press, and the tab to move to. An empty `to` means the key must leave the tab as it is.
struct KeyCase {
    DetailTab from;
    Arrow arrow;
    TabKeyRule::Situation situation;
    std::optional<DetailTab> to;
};

// Takes its row by value through GetParam, so each row of the table below runs and fails as its
// own case.
class TabKeyRuleTest : public ::testing::TestWithParam<KeyCase> {};

// The rule receives everything as arguments, so no window or widget is needed here. Comparing
// optionals also covers the "do not move" rows, since nullopt equals only nullopt.
TEST_P(TabKeyRuleTest, MovesOnlyWhenNothingElseWantsTheKey) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(TabKeyRule::neighbour(c.from, c.arrow, c.situation), c.to);
}

// The one combination in which an arrow moves: first flag true, the other three false. The last
// four rows of the table change a single flag from it and keep prompt with the right arrow, which
// moves to output under `free`. Their nullopt can therefore only come from the changed flag.
constexpr TabKeyRule::Situation free{true, false, false, false};

INSTANTIATE_TEST_SUITE_P(
    Table, TabKeyRuleTest,
    ::testing::Values(KeyCase{DetailTab::prompt, Arrow::right, free, DetailTab::output},
                      KeyCase{DetailTab::output, Arrow::right, free, DetailTab::versions},
                      KeyCase{DetailTab::output, Arrow::left, free, DetailTab::prompt},
                      KeyCase{DetailTab::versions, Arrow::left, free, DetailTab::output},
                      // No wrap-around.
                      KeyCase{DetailTab::versions, Arrow::right, free, std::nullopt},
                      KeyCase{DetailTab::prompt, Arrow::left, free, std::nullopt},
                      // Another window's key, a command modifier, an open editor, a text field.
                      KeyCase{DetailTab::prompt, Arrow::right, {false, false, false, false}, std::nullopt},
                      KeyCase{DetailTab::prompt, Arrow::right, {true, true, false, false}, std::nullopt},
                      KeyCase{DetailTab::prompt, Arrow::right, {true, false, true, false}, std::nullopt},
                      KeyCase{DetailTab::prompt, Arrow::right, {true, false, false, true}, std::nullopt}));

// The typed text comes first, the stored title second, and nullopt means there is nothing to
// write.
TEST(InlineEditRulesTest, TitleIsTrimmedOfBlanksAndNeverBlank) {
    using app::InlineEditRules::committedTitle;
    EXPECT_EQ(committedTitle("   ", "Old"), std::nullopt);
    EXPECT_EQ(committedTitle("\t", "Old"), std::nullopt);
    EXPECT_EQ(committedTitle("Old", "Old"), std::nullopt);
    // Trimming comes before the comparison: "  Old \t" becomes "Old", equals the stored title and
    // is not written.
    EXPECT_EQ(committedTitle("  Old \t", "Old"), std::nullopt);
    EXPECT_EQ(committedTitle("  New name ", "Old"), QString("New name"));
    // Line breaks are not blanks.
    EXPECT_EQ(committedTitle("\n", "Old"), QString("\n"));
}

// The result has two levels. An empty outer optional means no change, while a result whose value
// is nullopt means the description is to be removed.
TEST(InlineEditRulesTest, DescriptionEmptiesToAbsent) {
    using app::InlineEditRules::committedDescription;
    EXPECT_FALSE(committedDescription("  Same ", QString("Same")));
    // No description can be stored as nullopt or as a null string. Both count as absent, so
    // leaving the field blank is no change for either.
    EXPECT_FALSE(committedDescription("", std::nullopt));
    EXPECT_FALSE(committedDescription("  ", QString()));
    const auto removed = committedDescription("  ", QString("Had one"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->value, std::nullopt);
    // Only the ends are trimmed; the line break inside the text stays.
    const auto changed = committedDescription(" two\nlines ", std::nullopt);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->value, QString("two\nlines"));
}

// Unlike title and description, the body is not trimmed, so one added trailing space is already an
// edit.
TEST(InlineEditRulesTest, BodyComparesExactly) {
    using app::InlineEditRules::committedBody;
    EXPECT_EQ(committedBody("same", "same"), std::nullopt);
    EXPECT_EQ(committedBody("same ", "same"), QString("same "));
    // A stored CR LF is one line break in the editor: left as it was, nothing is written.
    EXPECT_EQ(committedBody("one\ntwo", "one\r\ntwo"), std::nullopt);
    // Once the text really differs, it is returned with the editor's plain line feeds; the stored
    // CR LF is not put back.
    EXPECT_EQ(committedBody("one\ntwo!", "one\r\ntwo"), QString("one\ntwo!"));
}

// submit returns true when the field held a tag, even a duplicate that adds nothing, and false
// when it was blank. The return value therefore does not tell whether the list grew.
TEST(TagsDraftTest, NormalisesAndSkipsDuplicates) {
    app::TagsDraft draft(QStringList{"AI", "work"});
    // Typed tags are trimmed and lowercased, but the space between the words stays.
    EXPECT_TRUE(draft.submit("  Deep Learning \t"));
    EXPECT_EQ(draft.tags(), QStringList({"AI", "work", "deep learning"}));
    EXPECT_TRUE(draft.submit("WORK")); // already there in lower case: nothing added, field empties
    EXPECT_TRUE(draft.submit("ai"));   // a stored "AI" is not normalised again
    // A comma does not split the input, and the "#" below is not stripped: each submit gives at
    // most one tag.
    EXPECT_TRUE(draft.submit("a, b"));
    EXPECT_TRUE(draft.submit("#tag"));
    EXPECT_EQ(draft.tags(), QStringList({"AI", "work", "deep learning", "ai", "a, b", "#tag"}));
    EXPECT_FALSE(draft.submit("   ")); // blank: commit instead
    EXPECT_FALSE(draft.submit(""));
}

// A stored list may hold the same tag twice, and remove has to clear both copies of "x".
TEST(TagsDraftTest, RemoveTakesEveryEqualEntryAndSaveAddsTheTypedTag) {
    app::TagsDraft draft(QStringList{"x", "y", "x"});
    draft.remove("x");
    EXPECT_EQ(draft.tags(), QStringList({"y"}));
    // committed also keeps the typed tag in the draft. That is why the blank call after it still
    // returns "typed"; swapping these two lines would break the test.
    EXPECT_EQ(draft.committed("  Typed "), QStringList({"y", "typed"}));
    EXPECT_EQ(draft.committed("  "), QStringList({"y", "typed"}));
}

// `shown` says whether parse gives a link at all, `openable` whether that link carries an address
// to open. For a row with `shown` false, the last two fields are not checked.
struct LinkCase {
    const char* text;
    bool shown;
    bool openable;
    const char* title;
};

class SourceLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SourceLinkTest, OpensOnlyWebAddresses) {
    const LinkCase& c = GetParam();
    const std::optional<app::SourceLink> link = app::SourceLink::parse(QString::fromUtf8(c.text));
    // ASSERT stops the case on a mismatch, so the link is read below only when it was expected and
    // is there.
    ASSERT_EQ(link.has_value(), c.shown);
    if (!link)
        return;
    EXPECT_EQ(link->openable.has_value(), c.openable);
    EXPECT_EQ(link->title, QString::fromUtf8(c.title));
}

// Only http and https are openable, whatever the case of the scheme. The title is the host when
// there is one, so the ftp row shows "example.com". Without a host it is the whole text:
// "example.com/page" has no scheme, so it parses as a path. The space in the last row's host makes
// the URL invalid, which gives no link.
INSTANTIATE_TEST_SUITE_P(
    Table, SourceLinkTest,
    ::testing::Values(LinkCase{"https://example.com/a?b=1", true, true, "example.com"},
                      LinkCase{"HTTP://Example.com/", true, true, "example.com"},
                      LinkCase{"javascript:alert(1)", true, false, "javascript:alert(1)"},
                      LinkCase{"file:///etc/passwd", true, false, "file:///etc/passwd"},
                      LinkCase{"ftp://example.com/x", true, false, "example.com"},
                      LinkCase{"example.com/page", true, false, "example.com/page"},
                      LinkCase{"", false, false, ""}, LinkCase{"http://exa mple.com", false, false, ""}));

// Can share the suite name with the parameterised class above because those cases are registered
// as Table/SourceLinkTest.
TEST(SourceLinkTest, FaviconQueryEncodesTheHost) {
    const QUrl service("https://icons.example/s2/favicons");
    const QUrl url = app::SourceLink::faviconUrl(service, "example.com");
    EXPECT_EQ(url.toString(), "https://icons.example/s2/favicons?sz=16&domain=example.com");
    // A host can never add a query item of its own.
    const QUrl hostile = app::SourceLink::faviconUrl(service, "a.com&sz=999#x");
    const QUrlQuery query(hostile);
    EXPECT_EQ(query.allQueryItemValues("sz"), QStringList({"16"}));
    // FullyDecoded is needed to get the plain "&" and "#" back; the default decoding may leave
    // such delimiters percent-encoded.
    EXPECT_EQ(query.queryItemValue("domain", QUrl::FullyDecoded), "a.com&sz=999#x");
    // An unencoded "#" in the host would have started a fragment here.
    EXPECT_TRUE(hostile.fragment().isEmpty());
    EXPECT_EQ(app::SourceLink::faviconUrl(service, "").toString(),
              "https://icons.example/s2/favicons?sz=16&domain=");
}

// The API path is appended to the base's own path, and a trailing slash on the base is not
// doubled. The force item appears only when it is true, and a relative base gives no address.
TEST(SuggestionRequestTest, AddressAndForce) {
    const auto first = app::SuggestionRequest::url(QUrl("http://127.0.0.1:8787"), 42, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->toString(), "http://127.0.0.1:8787/api/prompts/42/suggest");
    const auto again = app::SuggestionRequest::url(QUrl("https://host/base/"), 42, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->toString(), "https://host/base/api/prompts/42/suggest?force=true");
    EXPECT_FALSE(app::SuggestionRequest::url(QUrl("relative/path"), 42, false));
}

TEST(SuggestionRequestTest, FailureMessages) {
    using app::SuggestionRequest;
    EXPECT_EQ(SuggestionRequest::failureMessage(R"({"error":"Rate limit reached"})"), "Rate limit reached");
    // 6 + 300 + 7 = 313 bytes that are not JSON, so the text itself becomes the message, cut after
    // 200.
    const QByteArray page = "<html>" + QByteArray(300, 'x') + "</html>";
    EXPECT_EQ(SuggestionRequest::failureMessage(page), QString::fromUtf8(page.left(200)));
    EXPECT_EQ(SuggestionRequest::failureMessage(""), "Failed to get suggestions");
    // An "error" that is not a string is not used as the message; the raw body is shown instead.
    EXPECT_EQ(SuggestionRequest::failureMessage(R"({"error":5})"), R"({"error":5})");
    EXPECT_EQ(SuggestionRequest::failureMessage("\xff\xfe"), "Failed to get suggestions"); // not UTF-8
}

} // namespace
} // namespace cadrel::test
