// The statistics of a fixture library: the counters' archived and shared rules, the output-type
// mix in type order, the top-8 tags (case kept, duplicates in one prompt counted twice), and the
// sheet following the store.
#include "app/library-tools/LibraryStats.h"
#include "app/common/LibraryIndex.h"
#include "app/library-tools/StatsSheet.h"
#include "core/store/LibraryStore.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

// Checks the library's statistics at two levels: as plain values that LibraryStats::of computes
// from prompts and collections held in memory, and as what StatsSheet shows for a store on disk
// that a LibraryIndex reads. The same small set of prompts feeds both, so the counts expected of
// the sheet are those worked out for the plain values. The sheet catches up with the store through
// the event loop, which is why its tests poll with a time limit before they look at labels and
// charts.
struct Fixture {
    qint64 id;
    QString type;
    QString tags;
    bool archived = false, favorite = false, pinned = false;
    std::optional<QString> shareToken = std::nullopt;
    std::optional<QString> deletedAt = std::nullopt;
};

// Turns a short fixture into a cached prompt. The change time lies as many seconds in the past as
// the id, so a lower id is the more recently changed prompt.
core::CachedPromptPtr make(const Fixture& f) {
    core::CachedPrompt::Attributes a;
    a.id = f.id;
    a.title = QStringLiteral("P%1").arg(f.id);
    a.outputTypeRaw = f.type;
    a.tagsJSON = f.tags;
    a.archived = f.archived;
    a.favorite = f.favorite;
    a.pinned = f.pinned;
    a.shareToken = f.shareToken;
    a.deletedAt = f.deletedAt;
    a.createdAt = "2026-01-01T00:00:00Z";
    a.localModifiedAt = QDateTime::currentDateTimeUtc().addSecs(-f.id);
    return std::make_shared<core::CachedPrompt>(a);
}

// Prompt 2 is archived and prompt 5 is in the trash. Counted prompts are 1, 3 and 4; favourites 1
// and 2; pinned 1 and 4; shared 1 and 2. The tag work comes twice from prompt 1 and once from
// prompt 2, which makes 3. Changing a row here changes the numbers in both the plain and the sheet
// test.
QList<core::CachedPromptPtr> fixtureLibrary() {
    return {
        make({1, "code", R"(["work","Work","work"])", false, true, true, "tok"}),
        make({2, "text", R"(["work","a","b"])", true, true, false, ""}),
        make({3, "json", R"(["c","d","e","f","g","h"])"}),
        make({4, "text", R"(["a"])", false, false, true}),
        make({5, "image", R"(["trash"])", false, true, true, "t", "2026-02-01T00:00:00Z"}),
    };
}

// A collection without a deletion date is live; the third one in the counter test has a date and
// so drops out of the count.
core::CachedCollectionPtr collection(qint64 id, std::optional<QString> deletedAt = std::nullopt) {
    core::CachedCollection::Attributes a;
    a.id = id;
    a.name = QStringLiteral("C%1").arg(id);
    a.deletedAt = deletedAt;
    return std::make_shared<core::CachedCollection>(a);
}

TEST(LibraryStatsTest, CountersChartsAndTopTags) {
    const app::LibraryStats stats =
        app::LibraryStats::of(fixtureLibrary(), {collection(1), collection(2), collection(3, "2026-02-01")});
    EXPECT_EQ(stats.prompts, 3) << "archived and trashed prompts are not counted";
    EXPECT_EQ(stats.favorites, 2) << "an archived favourite counts, a trashed one does not";
    EXPECT_EQ(stats.pinned, 2);
    EXPECT_EQ(stats.shared, 2) << "an empty token counts as shared";
    EXPECT_EQ(stats.collections, 2);
    using T = core::OutputType;
    // Text is 2 because the archived prompt 2 counts here along with prompt 4. The trashed image
    // prompt leaves no entry, not even one of zero.
    EXPECT_EQ(stats.outputTypes, (QList<QPair<T, qint64>>{{T::text, 2}, {T::json, 1}, {T::code, 1}}));
    ASSERT_EQ(stats.topTags.size(), 8);
    EXPECT_EQ(stats.topTags.at(0), (QPair<QString, qint64>{"work", 3}));
    EXPECT_EQ(stats.topTags.at(1), (QPair<QString, qint64>{"a", 2}));
    QStringList names;
    for (const auto& [tag, count] : stats.topTags)
        names.append(tag);
    // Eight tags are used once (Work, b, c, d, e, f, g, h) and compete for the six places left
    // after work and a, so this also depends on how ties are ordered.
    EXPECT_TRUE(names.contains("Work")) << "tags differing in case are separate";
    EXPECT_FALSE(names.contains("trash"));
    EXPECT_EQ(names.size(), 8) << "ten distinct live tags, eight shown";
}

TEST(LibraryStatsTest, EmptyLibrary) {
    const app::LibraryStats stats = app::LibraryStats::of({}, {});
    EXPECT_EQ(stats.prompts + stats.favorites + stats.pinned + stats.shared + stats.collections, 0);
    EXPECT_TRUE(stats.outputTypes.isEmpty());
    EXPECT_TRUE(stats.topTags.isEmpty());
}

TEST(StatsSheetTest, ShowsTheStoreAndFollowsIt) {
    QTemporaryDir dir;
    // The directory is declared before the store, so the store is destroyed first and its folder
    // is removed after it.
    core::LibraryStore store(core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store")));
    app::LibraryIndex index(&store);
    app::StatsSheet sheet(index, store);
    // A child widget counts as visible only when its window is shown, so the visibility checks
    // below need this call.
    sheet.show();
    EXPECT_EQ(sheet.findChild<QLabel*>("prompts")->text(), "0");
    EXPECT_TRUE(sheet.findChild<QLabel*>("noTags")->isVisible());
    EXPECT_FALSE(sheet.findChild<QWidget*>("topTagsChart")->isVisible());

    // The sheet already stands on an empty store; it has to pick these rows up by itself.
    for (const core::CachedPromptPtr& prompt : fixtureLibrary())
        store.insert(prompt);
    store.insert(collection(1));
    store.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.findChild<QLabel*>("prompts")->text() == "3"; }, 5000));
    EXPECT_EQ(sheet.findChild<QLabel*>("collections")->text(), "1");
    EXPECT_EQ(sheet.findChild<QLabel*>("shared")->text(), "2");
    EXPECT_FALSE(sheet.findChild<QLabel*>("noTags")->isVisible());

    auto* types = sheet.findChild<QChartView*>("outputTypeChart")->chart();
    ASSERT_EQ(types->series().size(), 1);
    auto* typeSeries = qobject_cast<QStackedBarSeries*>(types->series().first());
    ASSERT_TRUE(typeSeries);
    // Each output type is a bar set of its own with a single value, hence three sets and a value
    // at index 0.
    ASSERT_EQ(typeSeries->count(), 3);
    EXPECT_EQ(typeSeries->barSets().at(0)->label(), "Text");
    EXPECT_EQ(typeSeries->barSets().at(0)->at(0), 2.0);
    auto* tags = sheet.findChild<QChartView*>("topTagsChart")->chart();
    auto* tagSeries = qobject_cast<QHorizontalBarSeries*>(tags->series().first());
    ASSERT_TRUE(tagSeries);
    EXPECT_EQ(tagSeries->barSets().first()->count(), 8);
    // A horizontal bar chart draws its first category at the bottom, so the tags are stored in
    // reverse and the top one, work with 3, has the last index.
    EXPECT_EQ(tagSeries->barSets().first()->at(7), 3.0) << "the most used tag stands on top";
}

// A tag is shown as the text it is: one that looks like markup (a pasted snippet, "c<t>") is not
// taken as markup by the chart, which dropped or restyled part of it.
TEST(StatsSheetTest, TagsThatLookLikeMarkupShowAsTyped) {
    QTemporaryDir dir;
    core::LibraryStore store(core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store")));
    const QStringList typed{"<b>bold</b>", "a<b", "x&amp;y", "<i>"};
    store.insert(make({1, "text", R"(["<b>bold</b>","a<b","x&amp;y","<i>"])"}));
    store.save();
    app::LibraryIndex index(&store);
    app::StatsSheet sheet(index, store);
    sheet.resize(720, 560);
    sheet.show();
    QChart* tags = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The chart is looked up at each poll, so the checks below use the one that was seen
            // to have a series.
            tags = sheet.findChild<QChartView*>("topTagsChart")->chart();
            return tags && !tags->series().isEmpty();
        },
        5000));
    QCoreApplication::processEvents();
    QStringList shown;
    // The axis labels are text items that can interpret markup, and toPlainText gives what remains
    // after that. Read as markup, "<b>bold</b>" would come back as "bold" and "x&amp;y" as "x&y".
    for (QGraphicsItem* item : tags->scene()->items()) {
        if (const auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            shown << text->toPlainText();
    }
    for (const QString& tag : typed)
        EXPECT_TRUE(shown.contains(tag)) << tag.toStdString() << " among " << shown.join(" | ").toStdString();
}

} // namespace
} // namespace cadrel::test
