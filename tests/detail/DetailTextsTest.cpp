// The detail view's texts: counts, dates, badges and menu labels.
#include "app/detail/DetailTexts.h"

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

namespace T = app::DetailTexts;

// `summary` is the words and tokens line, `chars` the character count as US English writes it.
struct SizeCase {
    const char* text;
    const char* summary;
    const char* chars;
};

class SizeSummaryTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeSummaryTest, WordsTokensAndCharacters) {
    const SizeCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(T::sizeSummary(text), QString::fromUtf8(c.summary));
    // The locale is passed in, so the result does not depend on the settings of the machine
    // running the tests.
    EXPECT_EQ(T::characterCountText(text, QLocale(QLocale::English, QLocale::UnitedStates)),
              QString::fromUtf8(c.chars));
}

// The token figures equal the characters divided by four, rounded up: 8 give 2, 9 give 3, and the
// 17 of "one   two\n\n\nthree" give 5. White space counts as characters but not as words. In the
// last row, the 3 clusters give 1 token, where its 7 UTF-16 units would give 2.
INSTANTIATE_TEST_SUITE_P(Table, SizeSummaryTest,
                         ::testing::Values(SizeCase{"", "0w \u00B7 ~0t", "0 chars"},
                                           SizeCase{"abcde", "1w \u00B7 ~2t", "5 chars"}, // 5 characters: ~2t
                                           SizeCase{"abcdefgh", "1w \u00B7 ~2t", "8 chars"},  // 8: ~2t
                                           SizeCase{"abcdefghi", "1w \u00B7 ~3t", "9 chars"}, // 9: ~3t
                                           // Runs of spaces and blank lines make no empty words.
                                           SizeCase{"one   two\n\n\nthree", "3w \u00B7 ~5t", "17 chars"},
                                           SizeCase{"  \t\n ", "0w \u00B7 ~2t", "5 chars"},
                                           // A grapheme cluster counts once (e + combining acute, a flag).
                                           SizeCase{"e\u0301 \U0001F1E9\U0001F1EA", "2w \u00B7 ~1t",
                                                    "3 chars"}));

// Only the digit grouping follows the locale; the word "chars" stays English in both.
TEST(DetailTextsTest, CharacterCountUsesTheLocaleGrouping) {
    EXPECT_EQ(T::characterCountText(QString(1234, 'a'), QLocale(QLocale::English, QLocale::UnitedStates)),
              "1,234 chars");
    EXPECT_EQ(T::characterCountText(QString(1234, 'a'), QLocale(QLocale::German, QLocale::Germany)),
              "1.234 chars");
}

// The function gets a finished count. Zero gives an empty string, which leaves the chip without
// text, and one takes the singular "var".
TEST(DetailTextsTest, VariablesChipCountsDistinctNames) {
    EXPECT_EQ(T::variablesChipText(0), QString());
    EXPECT_EQ(T::variablesChipText(1), QString::fromUtf8("\u2B26 1 var"));
    EXPECT_EQ(T::variablesChipText(3), QString::fromUtf8("\u2B26 3 vars"));
}

// `expected` is either the short date or, for a stamp that cannot be read as date and time, the
// fallback text.
struct DateCase {
    const char* stamp;
    const char* expected;
};

class ShortDateTest : public ::testing::TestWithParam<DateCase> {};

// Locale and zone are fixed here, since the day and the month name depend on both.
TEST_P(ShortDateTest, FormatsInLocaleAndZone) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(T::formatShortDate(QString::fromUtf8(GetParam().stamp), english, QTimeZone::utc()),
              QString::fromUtf8(GetParam().expected));
}

// In the third row, 23:30 at two hours behind UTC is 01:30 on January 1 in UTC. Stamps without a
// "T" time are not formatted: the date part is kept and a time after it dropped, while "yesterday"
// and the empty string come back unchanged.
INSTANTIATE_TEST_SUITE_P(Table, ShortDateTest,
                         ::testing::Values(DateCase{"2024-05-01T12:00:00.123Z", "May 1"},
                                           DateCase{"2024-05-01T12:00:00Z", "May 1"},
                                           DateCase{"2024-12-31T23:30:00-02:00", "Jan 1"}, // next day in UTC
                                           DateCase{"2024-05-01 10:20", "2024-05-01"},     // space, not T
                                           DateCase{"2024-05-01", "2024-05-01"},
                                           DateCase{"yesterday", "yesterday"}, DateCase{"", ""}));

// 02:00 UTC is 22:00 of the day before in New York, which is four hours behind in summer. The zone
// id needs time zone data on the machine.
TEST(DetailTextsTest, ShortDateFollowsTheTimeZone) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(T::formatShortDate("2024-05-01T02:00:00Z", english, QTimeZone("America/New_York")), "Apr 30");
}

// The parts are joined by a middle dot only where they exist. An update stamp that is nullopt or a
// null string drops its part, and so does a copy count of zero.
TEST(DetailTextsTest, MetadataLineDropsEmptyParts) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(T::metadataLine("2024-05-01T12:00:00Z", std::nullopt, 0, en, utc), "Created May 1");
    EXPECT_EQ(T::metadataLine("2024-05-01T12:00:00Z", QString(), 0, en, utc), "Created May 1");
    // The update stamp has a single fraction digit, which must be read like the usual three.
    EXPECT_EQ(T::metadataLine("2024-05-01T12:00:00Z", QString("2024-05-03T08:00:00.5Z"), 4, en, utc),
              QString::fromUtf8("Created May 1 \u00B7 Updated May 3 \u00B7 \u29C9 Copied 4\u00D7"));
    EXPECT_EQ(T::metadataLine("2024-05-01T12:00:00Z", std::nullopt, 1, en, utc),
              QString::fromUtf8("Created May 1 \u00B7 \u29C9 Copied 1\u00D7"));
}

TEST(DetailTextsTest, TitlesAndBadges) {
    EXPECT_EQ(T::displayTitle(""), "Untitled");
    // Only a truly empty title is replaced; one made of spaces is shown as it is.
    EXPECT_EQ(T::displayTitle("  "), "  ");
    EXPECT_EQ(T::modelBadge(std::nullopt), std::nullopt);
    // A null model string counts as no model, so no empty badge appears.
    EXPECT_EQ(T::modelBadge(QString()), std::nullopt);
    EXPECT_EQ(T::modelBadge(QString("gpt-4o")), QString("gpt-4o"));
    // An absent count reads "0", not an empty string.
    EXPECT_EQ(T::versionsCount(std::nullopt), "0");
    EXPECT_EQ(T::versionsCount(7), "7");
    using core::OutputType;
    // The list is kept by hand: a new OutputType is tested only once its pair is added here, and
    // the compiler does not ask for it.
    const QList<std::pair<OutputType, QString>> marks{
        {OutputType::text, QString::fromUtf8("\u00B6")},
        {OutputType::markdown, "MD"},
        {OutputType::json, "{}"},
        {OutputType::code, "</>"},
        {OutputType::image, "IMG"},
        {OutputType::links, QString::fromUtf8("\U0001F517")},
        {OutputType::grokimagine, QString::fromUtf8("\U0001F3AC")},
        {OutputType::mixed, QString::fromUtf8("\u26A1")}};
    for (const auto& [type, mark] : marks)
        EXPECT_EQ(T::outputTypeMark(type), mark);
}

// The flag is the prompt's current state, while the text names the action that a click performs. A
// pinned prompt, for instance, offers "Unpin".
TEST(DetailTextsTest, MenuEntriesFollowTheFlags) {
    EXPECT_EQ(T::pinEntry(false).text, "Pin to top");
    EXPECT_EQ(T::pinEntry(false).symbol, "pin");
    EXPECT_EQ(T::pinEntry(true).text, "Unpin");
    EXPECT_EQ(T::pinEntry(true).symbol, "pin.slash");
    EXPECT_EQ(T::archiveEntry(false).text, "Archive");
    // The filled box goes with archiving and the plain one with undoing it, so text and symbol
    // have to switch together.
    EXPECT_EQ(T::archiveEntry(false).symbol, "archivebox.fill");
    EXPECT_EQ(T::archiveEntry(true).text, "Unarchive");
    EXPECT_EQ(T::archiveEntry(true).symbol, "archivebox");
    EXPECT_EQ(T::sensitiveEntry(false).text, "Mark as Sensitive");
    EXPECT_EQ(T::sensitiveEntry(true).text, "Mark as Safe");
    EXPECT_EQ(T::sensitiveEntry(true).symbol, "eye");
    EXPECT_EQ(T::favoriteToolTip(true), "Remove from favorites");
    EXPECT_EQ(T::favoriteToolTip(false), "Add to favorites");
    EXPECT_EQ(T::shareToolTip(true), "Manage share link");
    EXPECT_EQ(T::shareToolTip(false), "Share this prompt");
    // The first flag wins: while it is set the label shows progress, although the second is set
    // too. The second only chooses between "Re-suggest" and "Suggest".
    EXPECT_EQ(T::suggestLabel(true, true), QString::fromUtf8("Thinking\u2026"));
    EXPECT_EQ(T::suggestLabel(false, true), "Re-suggest");
    EXPECT_EQ(T::suggestLabel(false, false), "Suggest");
}

} // namespace
} // namespace cadrel::test
