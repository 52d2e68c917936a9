// The template gallery against the fake service over HTTP: the list in the service's order, the
// search (case ignored, tags not searched), the cards, a failed load with Retry, and Use.
#include "app/library-tools/TemplateGallery.h"
#include "app/library-tools/TemplateGallerySheet.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/SignedInClient.h"
#include "tests/theme/Contrast.h"
#include "theme/SystemColors.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

// Each test starts with three templates on the service and a signed-in client, but no sheet:
// loaded() and titles() dereference the sheet, so open() has to come first.
class TemplateGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        account = fake.addSignedInUser();
        // Added without a user id, which makes it the one template whose card carries the "System"
        // label.
        fake.addTemplate({{"title", "Blog Outline"},
                          {"description", "Plan a post"},
                          {"prompt", "Outline {{topic}}"},
                          {"outputType", "markdown"},
                          {"tags", QJsonArray{"writing", "blog", "plan", "extra"}}});
        // "DIFF" is in capitals so that a search for "diff" finds it only if case is ignored.
        fake.addTemplate({{"title", "Code review"}, {"description", "Review a DIFF carefully"}},
                         account.userId);
        // "outline" appears here only as a tag, so this template would turn up in that search only
        // if tags were searched.
        fake.addTemplate({{"title", "Email"}, {"tags", QJsonArray{"outline"}}}, account.userId);
        api = signedInClient(fake, account.token);
    }
    // Replaces any earlier sheet with a new one and shows it. What the user picks with Use arrives
    // in chosen through the callback.
    app::TemplateGallerySheet& open() {
        sheet = std::make_unique<app::TemplateGallerySheet>(
            *api, [this](const core::Template& t) { chosen.append(t); });
        sheet->show();
        return *sheet;
    }
    // Turns the event loop until the load has ended, for at most 10 seconds. A failed load also
    // counts as ended, so callers look at error() separately.
    bool loaded() {
        return QTest::qWaitFor([&] { return !sheet->isLoading(); }, 10000);
    }
    QStringList titles() {
        QStringList list;
        for (const core::Template& t : sheet->filteredTemplates())
            list.append(t.title);
        return list;
    }

    // Members are destroyed from the last to the first, so the sheet goes before the client it
    // uses, and the client before the service.
    FakeService fake;
    FakeService::Account account;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<app::TemplateGallerySheet> sheet;
    QList<core::Template> chosen;
};

TEST_F(TemplateGalleryTest, ListsFiltersAndUses) {
    open();
    // Nothing has waited since open(), so the load is still under way here.
    EXPECT_TRUE(sheet->isLoading());
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(sheet->error());
    EXPECT_EQ(titles(), QStringList({"Blog Outline", "Code review", "Email"}));
    QList<QWidget*> cards = sheet->findChildren<QWidget*>("templateCard");
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(sheet->findChildren<QLabel*>("system").size(), 1) << "only the system template says so";

    sheet->searchField()->setText("OUTLINE");
    EXPECT_EQ(titles(), QStringList({"Blog Outline"})) << "Email matches only through a tag";
    sheet->searchField()->setText("diff");
    EXPECT_EQ(titles(), QStringList({"Code review"}));
    // "a d" is found across the space in "Review a DIFF carefully". "Plan a post" has an "a" but
    // no "a d", so matching any single word would wrongly bring in Blog Outline.
    sheet->searchField()->setText("a d");
    EXPECT_EQ(titles(), QStringList({"Code review"})) << "spaces are searched as typed";
    sheet->searchField()->clear();
    EXPECT_EQ(titles(), QStringList({"Blog Outline", "Code review", "Email"}));

    QPushButton* use = nullptr;
    // The cards are looked up afresh after the searches. A card is recognised by the first label
    // found in it, so that label has to be the title.
    for (QWidget* card : sheet->findChildren<QWidget*>("templateCard"))
        if (card->findChild<QLabel*>()->text() == "Blog Outline")
            use = card->findChild<QPushButton*>("use");
    ASSERT_TRUE(use);
    use->click();
    // One click closes the sheet and delivers exactly one template, complete with its prompt text
    // and all four tags.
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].title, "Blog Outline");
    EXPECT_EQ(chosen[0].promptText, QString("Outline {{topic}}"));
    EXPECT_EQ(chosen[0].tags->size(), 4);
}

// The cards' secondary texts ("System", the description) read at the secondary style's contrast
// against their card, in light and in dark; the search field keeps its distance from Close.
TEST_F(TemplateGalleryTest, CardTextsAreReadableAndTheHeaderIsSpaced) {
    const QPalette previous = QApplication::palette();
    fake.addTemplate({{"title", "Summarize"}, {"description", "Condense any text into key points."}});
    for (const QPalette& palette :
         {theme::SystemColors::lightPalette(), theme::SystemColors::darkPalette()}) {
        // Set before open(), so the sheet is built under the palette being checked.
        QApplication::setPalette(palette);
        open();
        ASSERT_TRUE(loaded());
        QWidget* card = nullptr;
        // The search does not stop at the first hit, so the last card that has both labels is the
        // one measured.
        for (QWidget* each : sheet->findChildren<QWidget*>("templateCard"))
            if (each->findChild<QLabel*>("system") && each->findChild<QLabel*>("description"))
                card = each;
        ASSERT_TRUE(card);
        // Widget coordinates are used below as pixel positions in this image, which fits a device
        // pixel ratio of 1.
        const QImage image = sheet->grab().toImage();
        const QPoint cardAt = card->mapTo(sheet.get(), QPoint(0, 0));
        // Sampled 3 pixels below the card's top edge at half its width; this has to be bare
        // background, as each pixel of the labels is compared with it.
        const QColor background = image.pixelColor(cardAt + QPoint(card->width() / 2, 3));
        for (const char* name : {"system", "description"}) {
            const QLabel* label = card->findChild<QLabel*>(name);
            const QRect area(label->mapTo(sheet.get(), QPoint(0, 0)), label->size());
            // Smoothed glyph edges are blends of text and background, so the pixel with the
            // highest contrast stands for the text colour. The search starts at 1, the ratio of
            // two equal colours.
            double strongest = 1;
            for (int x = area.left(); x <= area.right(); ++x)
                for (int y = area.top(); y <= area.bottom(); ++y)
                    strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
            EXPECT_GE(strongest, 4.5) << name << " on " << background.name().toStdString();
        }

        QPushButton* close = nullptr;
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == "Close")
                close = button;
        ASSERT_TRUE(close);
        const QRect field(sheet->searchField()->mapTo(sheet.get(), QPoint(0, 0)),
                          sheet->searchField()->size());
        // QRect::right() is the last column inside the rectangle. A field at x 100 and 200 wide
        // has right() 299, so Close may start at 307 at the earliest. The check also fails if
        // Close lies left of the field.
        EXPECT_GE(close->mapTo(sheet.get(), QPoint(0, 0)).x() - field.right(), 8);
        // Destroyed before the next palette is set, so each round looks at a sheet that has known
        // one palette only.
        sheet.reset();
    }
    // The palette is shared by the whole application, so the earlier one is put back for the tests
    // that follow.
    QApplication::setPalette(previous);
}

// The rule under the header is a hairline, not a line in the text colour, in light and in dark.
TEST_F(TemplateGalleryTest, TheDividerIsAHairlineInBothAppearances) {
    for (const auto appearance : {theme::Appearance::light, theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == theme::Appearance::dark ? "dark" : "light");
        open();
        // Set on the sheet after it is shown, so the divider has to follow a palette change and
        // not just the palette it was built with.
        sheet->setPalette(theme::SystemColors::palette(appearance));
        ASSERT_TRUE(loaded());
        QApplication::processEvents();
        EXPECT_EQ(hardRules(sheet->grab().toImage()), QList<int>{});
        sheet.reset();
    }
}

TEST_F(TemplateGalleryTest, FailedLoadThenRetry) {
    // Only the next request fails, so the second load below gets the real list.
    fake.failNext(1, 500, R"({"error":"Templates are down"})");
    open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(sheet->error());
    // The text comes from the "error" field of the service's answer, so the user reads the
    // service's own reason.
    EXPECT_TRUE(sheet->error()->contains("Templates are down")) << sheet->error()->toStdString();
    QWidget* face = sheet->findChild<QWidget*>("errorFace");
    ASSERT_TRUE(face && face->isVisible());
    // Loading again on the same sheet has to clear the error and bring the grid back.
    sheet->load();
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(sheet->error());
    EXPECT_EQ(titles().size(), 3);
    EXPECT_TRUE(sheet->findChild<QWidget*>("grid")->isVisible());
    sheet->reject();
    EXPECT_TRUE(chosen.isEmpty()) << "Close delivers nothing";
}

} // namespace
} // namespace cadrel::test
