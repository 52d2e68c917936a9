#include "app/quickpanel/QuickPanelLibrary.h"
#include "app/common/LibraryIndex.h"
#include "core/store/LibraryStore.h"
#include "tests/quickpanel/QuickPanelFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace cadrel;
using namespace cadrel::app;
using cadrel::test::QuickPanelFixture;

namespace {

QStringList rankedIds(QuickPanelLibrary& library, QuickPanelRanker& ranker, const QString& query) {
    QStringList ids;
    for (const auto& [kind, item] : QuickPanelSearch::flatten(
             ranker.sections(query, library.rankerInput(), {}, 8, QDateTime::currentMSecsSinceEpoch())))
        ids << item.id();
    return ids;
}

} // namespace

// The lower-cased texts follow every stored change: edits, archiving and deletion are seen at the
// next keystroke, also one that narrows the previous query.
TEST(QuickPanelLibrary, FollowsStoreChanges) {
    QuickPanelFixture f;
    QuickPanelLibrary library(f.services->libraryIndex(), f.store());
    QuickPanelRanker ranker;
    auto one = f.addPrompt(1, "Alpha", "first body");
    auto two = f.addPrompt(2, "Beta", "second body");
    EXPECT_EQ(rankedIds(library, ranker, "body"), QStringList({"p2", "p1"}));
    EXPECT_EQ(rankedIds(library, ranker, "second"), QStringList({"p2", "p1"}));

    QSignalSpy changed(&library, &QuickPanelLibrary::changed);
    one->setPromptText("a second thought");
    one->setTitle("Second alpha");
    f.store().save();
    EXPECT_TRUE(changed.count() == 1 || changed.wait(5000)); // throttled, but told
    // "second " narrows "second": prompt 1 held no "second" before, but its text changed since.
    EXPECT_EQ(rankedIds(library, ranker, "second a"), QStringList({"p1", "p2"}));

    two->setArchived(true);
    f.store().save();
    EXPECT_EQ(rankedIds(library, ranker, "second"), QStringList({"p1"}));
    f.store().markPromptDeleted(1, "2026-01-01T00:00:00Z");
    EXPECT_TRUE(rankedIds(library, ranker, "second").isEmpty());
    EXPECT_TRUE(library.prompts().isEmpty());
}

// The panel searches the library's folded texts: a query with an accent typed as a letter and a
// combining mark finds the text with the precomposed letter, and the other way round; a letter
// without its accent is another letter. The whole library is ranked: the match comes first.
TEST(QuickPanelLibrary, FindsAccentsWrittenEitherWay) {
    QuickPanelFixture f;
    QuickPanelLibrary library(f.services->libraryIndex(), f.store());
    QuickPanelRanker ranker;
    f.addPrompt(1, QString::fromUtf8("Cafe\u0301 menu"), "order list");
    f.addPrompt(2, "Morning notes", QString::fromUtf8("send the r\u00e9sum\u00e9"));
    f.addPrompt(3, "Plain cafe", "no accents");
    const struct {
        QString query;
        QString first;
    } cases[] = {
        {QString::fromUtf8("caf\u00e9"), "p1"},
        {QString::fromUtf8("CAFE\u0301"), "p1"},
        {QString::fromUtf8("re\u0301sume\u0301"), "p2"},
        {"cafe", "p3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rankedIds(library, ranker, c.query).value(0), c.first) << c.query.toStdString();
}
