/*
 * Checks the menu bar's wording and its choice of recent prompts by calling the functions directly
 * with hand-built values, with no window or service. Status and title cases compare whole strings,
 * so a changed word or ellipsis fails. Times are passed in as offsets from one captured now, which
 * keeps ages exact however slowly the test runs.
 */
#include "app/shell/MenuBarTexts.h"

#include <gtest/gtest.h>

namespace texts = cadrel::app::MenuBarTexts;

TEST(MenuBarTexts, StatusTextFirstMatchingRowWins) {
    struct Case {
        texts::Status status;
        QString expected;
    };
    // Several conditions hold at once in most rows, so the expected text shows which one outranks
    // the others. The last row sets the sixth value, and its offline text wins over both syncing
    // and error.
    const QList<Case> cases{
        {{true, true, true, true, 5}, QString::fromUtf8("Connecting\u2026")},
        {{false, false, true, true, 5}, "Not signed in"},
        {{false, true, true, true, 5}, QString::fromUtf8("Syncing 5 prompts\u2026")},
        {{false, true, false, true, 5}, "Sync error"},
        {{false, true, false, false, 1}, QString::fromUtf8("Listening \u00B7 1 prompts synced")},
        {{false, true, false, false, 0}, QString::fromUtf8("Listening \u00B7 0 prompts synced")},
        {{false, true, false, false, 12345}, QString::fromUtf8("Listening \u00B7 12345 prompts synced")},
        {{false, true, true, true, 7, true}, QString::fromUtf8("Offline \u00B7 7 prompts kept here")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts::statusText(c.status), c.expected) << c.expected.toStdString();
}

TEST(MenuBarTexts, RecentsRankByLastUseThenModification) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Query order: newest modification first.
    const QList<texts::Prompt> live{
        {1, "edited a second ago, used an hour ago", "", {}, now.addSecs(-1), now.addSecs(-3600)},
        {2, "never used, edited a second ago", "", {}, now.addSecs(-1), std::nullopt},
        {3, "used a minute ago", "", {}, now.addSecs(-7200), now.addSecs(-60)},
        {4, "old", "", {}, now.addSecs(-9000), std::nullopt},
    };
    // A prompt's last use outranks its edit time, which counts only when it was never used. The
    // keys are 3600, 1, 60 and 9000 seconds ago, giving 2, 3, 1; the fourth falls past the limit
    // of three.
    const auto recents = texts::recentPrompts(live, true, true);
    ASSERT_EQ(recents.size(), 3);
    EXPECT_EQ(recents[0].id, 2);
    EXPECT_EQ(recents[1].id, 3);
    EXPECT_EQ(recents[2].id, 1);

    // Either flag being false empties the list, whatever prompts are passed.
    EXPECT_TRUE(texts::recentPrompts(live, false, true).isEmpty());
    EXPECT_TRUE(texts::recentPrompts(live, true, false).isEmpty());
    EXPECT_EQ(texts::recentPrompts(live.mid(0, 2), true, true).size(), 2);

    // Equal keys keep the query's order.
    const QList<texts::Prompt> ties{{7, "a", "", {}, now, std::nullopt}, {8, "b", "", {}, now, std::nullopt}};
    EXPECT_EQ(texts::recentPrompts(ties, true, true).first().id, 7);
}

TEST(MenuBarTexts, RelativeTimes) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<std::pair<qint64, QString>> cases{
        {59, "now"},        {60, "1m ago"},    {300, "5m ago"},    {3599, "59m ago"}, {3600, "1h ago"},
        {86399, "23h ago"}, {86400, "1d ago"}, {200000, "2d ago"}, {-60, "now"},
    };
    // Units round down: 200000 s is 2.3 days, shown as 2d. A time 60 s in the future reads as now.
    for (const auto& [secondsAgo, expected] : cases)
        EXPECT_EQ(texts::relativeTime(now.addSecs(-secondsAgo), now), expected) << secondsAgo;
}

TEST(MenuBarTexts, RecentTitles) {
    EXPECT_EQ(texts::recentTitle(""), "Untitled");
    EXPECT_EQ(texts::recentTitle("  "), "  ");
    EXPECT_EQ(texts::recentTitle(QString(24, 'x')), QString(24, 'x'));
    // The ellipsis counts towards the limit of 24, so 25 characters keep only 23.
    EXPECT_EQ(texts::recentTitle(QString(25, 'x')), QString(23, 'x') + QChar(0x2026));
    const QString e = QString::fromUtf8("e\u0301"); // one character, two code points
    EXPECT_EQ(texts::recentTitle(e.repeated(24)), e.repeated(24));
    EXPECT_EQ(texts::recentTitle(e.repeated(25)), e.repeated(23) + QChar(0x2026));
}
