/*
 * Pins down the rules behind the stitches screens that need neither widgets nor a service: how
 * variable names split into choices, how counts and summary lines read, which line serves as
 * preview, and how chains, picker selections and separators change. Each test passes plain values
 * to the functions or small state objects and compares the results, mostly from tables of cases.
 * The edge cases in those tables, such as blank against empty text, are where the rules differ
 * from what one might expect.
 */
#include "app/stitches/SeparatorChoice.h"
#include "app/stitches/StitchChainEdits.h"
#include "app/stitches/StitchPickerSelection.h"
#include "app/stitches/StitchTexts.h"

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

namespace T = app::StitchTexts;

core::StitchPromptPreview member(qint64 id, const QString& text) {
    core::StitchPromptPreview p;
    p.id = id;
    p.title = QStringLiteral("P%1").arg(id);
    p.promptText = text;
    return p;
}

// Empty pieces between slashes are dropped, but a piece of spaces is kept and trimmed to an empty
// option: "x/ y /  " gives label x with options "y" and "". A name with nothing but a slash has no
// pieces left, so the whole name serves as label.
TEST(StitchRules, VariableLabelsAndOptionChips) {
    struct Case {
        QString name, label;
        QStringList options;
    };
    const QList<Case> cases{
        {"audience", "audience", {}},
        {"tone/formal/casual", "tone", {"formal", "casual"}},
        {"a//b", "a", {"b"}},
        {"/", "/", {}},
        {"", "", {}},
        {"x/ y /  ", "x", {"y", ""}},
    };
    for (const Case& c : cases) {
        const T::VariableChoice choice = T::variableChoice(c.name);
        EXPECT_EQ(choice.label, c.label) << c.name.toStdString();
        EXPECT_EQ(choice.options, c.options) << c.name.toStdString();
    }
}

// Only names in the list count, so "gone" adds nothing and the last case gives 3, not 4. Spaces,
// tabs and no-break spaces leave a field unfilled.
TEST(StitchRules, FilledCountIgnoresBlankValuesAndAbsentNames) {
    const QStringList names{"a", "b", "c"};
    struct Case {
        QHash<QString, QString> values;
        int filled;
    };
    const QList<Case> cases{
        {{}, 0},
        {{{"a", "x"}}, 1},
        {{{"a", "  \t"}, {"b", "\u00A0"}}, 0},
        {{{"a", "\n"}}, 1}, // line breaks are not blanks
        {{{"a", "x"}, {"b", " y "}, {"c", "z"}, {"gone", "q"}}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::filledCount(names, c.values), c.filled);
    EXPECT_EQ(T::filledLine(1, 3), "1/3 filled");
}

TEST(StitchRules, StatsLineCountsUserPerceivedCharactersGroupedByLocale) {
    core::Stitch s;
    EXPECT_EQ(T::statsLine(s, QLocale(QLocale::English)), "0 prompts");
    // The placeholder counts as typed: 600 letters plus the 5 characters of "{{x}}" make 605. The
    // third prompt is empty, yet still counts as a prompt.
    s.prompts = {member(1, QString(600, QLatin1Char('a')) + "{{x}}"),
                 member(2, QString(599, QLatin1Char('b'))), member(3, QString())};
    s.copyCount = 5;
    // 605 + 599 = 1204 characters, one variable.
    EXPECT_EQ(T::statsLine(s, QLocale(QLocale::English, QLocale::UnitedStates)),
              "3 prompts \u00B7 1,204 chars \u00B7 1 variable \u00B7 copied 5\u00D7");
    core::Stitch one;
    // The text has 7 UTF-16 units but a reader sees 2 characters, so counting by QString size
    // would fail here.
    one.prompts = {
        member(1, QStringLiteral("e\u0301\U0001F469\u200D\U0001F467"))}; // é (2 units) + family emoji
    EXPECT_EQ(T::statsLine(one, QLocale(QLocale::English)), "1 prompt \u00B7 2 chars");
    EXPECT_EQ(T::statsLine(s, QLocale(QLocale::German)).contains("1.204 chars"), true);
    // Characters are shown only when there is at least one.
    core::Stitch blank;
    blank.prompts = {member(1, QString()), member(2, QString())};
    EXPECT_EQ(T::statsLine(blank, QLocale(QLocale::English)), "2 prompts");
}

TEST(StitchRules, SummaryLineAndUntitled) {
    struct Case {
        qint64 prompts, copies;
        QString line;
    };
    // The copied part appears only once there is at least one copy.
    for (const Case& c : QList<Case>{{1, 0, "1 prompt"},
                                     {0, 0, "0 prompts"},
                                     {4, 12, "4 prompts \u00B7 copied 12\u00D7"},
                                     {2, 3, "2 prompts \u00B7 copied 3\u00D7"}}) {
        core::StitchSummary s;
        s.promptCount = c.prompts;
        s.copyCount = c.copies;
        EXPECT_EQ(T::summaryLine(s), c.line);
    }
    EXPECT_EQ(T::stitchTitle(""), "Untitled stitch");
    // Only a truly empty title gets the fallback; one made of spaces is kept as it is.
    EXPECT_EQ(T::stitchTitle("  "), "  ");
}

// Non-empty means at least one character, so a line of two spaces is taken as the preview. A blank
// value does not fill its variable: the placeholder stays visible.
TEST(StitchRules, PreviewIsTheFirstNonEmptyLineWithValuesFilled) {
    EXPECT_EQ(T::previewText("\n\nthird {{x}}\nfourth", {{"x", "filled"}}), "third filled");
    EXPECT_EQ(T::previewText("", {}), "");
    EXPECT_EQ(T::previewText("\n  \nnext", {}), "  ");
    EXPECT_EQ(T::previewText("Hi {{x}}", {{"x", "  "}}), "Hi {{x}}");
}

TEST(StitchRules, ChainEditsSwapRemoveAndAddWithoutDuplicates) {
    using namespace app::StitchChainEdits;
    // 4 is already in the chain and is skipped, so only 7 is appended. Edits that would change
    // nothing or fall outside the chain give no result, and callers can tell that apart from an
    // empty chain.
    EXPECT_EQ(added({4, 9}, {7, 4}), (QList<qint64>{4, 9, 7}));
    EXPECT_FALSE(added({4, 9}, {}));
    EXPECT_EQ(moved({1, 2, 3}, 0, 1), (QList<qint64>{2, 1, 3}));
    EXPECT_EQ(moved({1, 2, 3}, 2, -1), (QList<qint64>{1, 3, 2}));
    EXPECT_FALSE(moved({1, 2, 3}, 0, -1));
    EXPECT_FALSE(moved({1, 2, 3}, 2, 1));
    // Removing the last prompt is a valid edit whose result is an empty list, unlike the two
    // out-of-range removals below.
    EXPECT_EQ(removed({5}, 0), QList<qint64>{});
    EXPECT_FALSE(removed({5}, 1));
    EXPECT_FALSE(removed({5}, -1));
}

// The selection starts with 9 already in the chain, so toggling it has no effect. Positions count
// from 0 and close up: once 2 is taken out, 3 moves from position 2 to 1.
TEST(StitchRules, PickerToggleKeepsOrderAndBadges) {
    app::StitchPickerSelection pick({9});
    pick.toggle(1);
    pick.toggle(2);
    pick.toggle(3);
    EXPECT_EQ(pick.position(3), 2);
    pick.toggle(2);
    EXPECT_EQ(pick.order(), (QList<qint64>{1, 3}));
    EXPECT_EQ(pick.position(3), 1);
    pick.toggle(9);
    EXPECT_EQ(pick.order(), (QList<qint64>{1, 3}));
    using B = app::StitchPickerSelection::Badge;
    EXPECT_EQ(pick.badge(9), B::included);
    EXPECT_EQ(pick.badge(1), B::numbered);
    EXPECT_EQ(pick.badge(2), B::none);
}

TEST(StitchRules, SeparatorDialogSelection) {
    struct Case {
        QString initial, mode, custom;
    };
    // A preset is recognised only by its exact text: "---" without the line breaks around it is
    // custom, and so is an empty separator. Whatever the mode, resolving an untouched choice gives
    // back the initial text.
    const QList<Case> cases{
        {"\n", "newline", ""},    {"\n\n", "blank", ""},    {"\n\n---\n\n", "rule", ""},
        {"---", "custom", "---"}, {"\n ", "custom", "\n "}, {"", "custom", ""},
    };
    for (const Case& c : cases) {
        const app::SeparatorChoice choice(c.initial);
        EXPECT_EQ(choice.mode(), c.mode);
        EXPECT_EQ(choice.custom(), c.custom);
        EXPECT_EQ(choice.resolved(), c.initial);
    }
    app::SeparatorChoice choice("\n");
    choice.editCustom(" x \n");
    EXPECT_EQ(choice.mode(), "custom");
    EXPECT_EQ(choice.resolved(), " x \n");
    // The custom text survives the switch to a preset; only the resolved separator changes.
    choice.choosePreset("rule");
    EXPECT_EQ(choice.custom(), " x \n");
    EXPECT_EQ(choice.resolved(), "\n\n---\n\n");
    const QList<app::SeparatorChoice::Preset>& presets = app::SeparatorChoice::presets();
    EXPECT_EQ(presets[0].preview.size(), 8);
    EXPECT_EQ(presets[1].preview.size(), 10);
    EXPECT_EQ(presets[2].preview.size(), 17);
}

} // namespace
} // namespace cadrel::test
