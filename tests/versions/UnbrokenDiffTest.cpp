// A prompt whose body is one long unbroken line (base64, minified data) and an older version of
// it, compared in the Versions tab: the diff shows, scrolls through the line and copies it as it
// is, never laying the line out whole on the window's thread.
#include "app/versions/DiffRowsCanvas.h"
#include "app/versions/DiffRowsComputation.h"
#include "app/versions/DiffView.h"
#include "app/versions/VersionHistoryModel.h"
#include "app/versions/VersionHistoryView.h"
#include "app/versions/VersionPreviewPane.h"
#include "app/versions/VersionRowCard.h"
#include "app/versions/VersionTimeline.h"
#include "tests/support/LongTextProbe.h"
#include "tests/versions/VersionsFixture.h"
#include "theme/LongLineBreaks.h"
#include "theme/LongTextEdit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace cadrel;
using test::VersionsTest;

namespace {

void pressAt(app::DiffRowsCanvas* canvas, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, canvas->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(canvas, &release);
}

} // namespace

// At 256 KB and at a megabyte, in two columns and in one: the longest the window's thread goes
// without turning its event loop, from the click to the end of the line, stays within a generous
// bound.
TEST_F(VersionsTest, AnOlderVersionOfAnUnbrokenMegabyteLineShowsScrollsAndCopiesAsItIs) {
    const struct {
        qsizetype size;
        bool unified;
    } cases[] = {{256 * 1024, false}, {1024 * 1024, false}, {1024 * 1024, true}};
    for (const auto& [size, unified] : cases) {
        SCOPED_TRACE(testing::Message() << size << (unified ? " unified" : " split"));
        const QString older = test::unbrokenText(size, 1);
        const QString newer = test::unbrokenText(size, 2);
        const qint64 id =
            fake.addPrompt(account.userId, {{"title", "Blob"}, {"prompt", "head\n" + older + "\ntail"}});
        fake.updatePrompt(account.userId, id, {{"prompt", "head\n" + newer + "\ntail"}});
        store->upsertFromServer(*core::Prompt::fromJson(*fake.prompt(account.userId, id)));

        QWidget window;
        auto* view = showHistory(window, id, 2);
        ASSERT_NE(view, nullptr);
        test::clickDiffMode(view->preview(), unified ? "Unified" : "Split");
        const qint64 oldest = fake.versions(account.userId, id)[1].toObject().value("id").toInteger();
        app::VersionRowCard* card = view->timeline().card(oldest);
        ASSERT_NE(card, nullptr);

        // Clicking the older version: its diff is worked out, shown and painted with the loop
        // turning, all within the bound (the changed line laid out whole took minutes).
        app::DiffView* diff = view->preview().diffView();
        auto* canvas = diff->findChild<app::DiffRowsCanvas*>();
        auto* scroll = diff->findChild<QScrollArea*>();
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(scroll, nullptr);
        const QDeadlineTimer deadline(60000);
        // Long texts are split into lines and compared on a worker, not in the turn that
        // shows the version.
        QSignalSpy computing(&diff->computation(), &app::DiffRowsComputation::computingChanged);
        auto* probe = new test::PaintProbe(canvas);
        probe->takeLongestGap();
        ASSERT_TRUE(probe->settles([&] { QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 40)); },
                                   int(deadline.remainingTime()),
                                   [&] { return canvas->rows().size() == 3; }));

        // Into the middle of the line, and to its end, while the rest of it is measured a slice at
        // a time.
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_TRUE(
            probe->settles([&] { bar->setValue(bar->maximum() / 2); }, int(deadline.remainingTime())));
        ASSERT_TRUE(test::waitUntil([&] { return canvas->measuredRows() == canvas->lineCount(); },
                                    int(deadline.remainingTime())));
        ASSERT_TRUE(probe->settles([&] { bar->setValue(bar->maximum()); }, int(deadline.remainingTime())));
        EXPECT_LT(probe->takeLongestGap(), test::kGenerousGapMs);
        ASSERT_FALSE(computing.isEmpty());
        EXPECT_TRUE(computing.first().first().toBool());
        EXPECT_GT(bar->maximum(), size / 10) << "the line wraps onto as many lines as it fills";

        // The changed row, copied from either side (split) or line (unified: the removed line above
        // the added one), is each version's line as it stands.
        bar->setValue(0);
        QApplication::processEvents();
        const int height = canvas->heightForWidth(canvas->width());
        const QPointF inRemoved(20, unified ? height / 4 : height / 2);
        const QPointF inAdded =
            unified ? QPointF(20, 3 * height / 4) : inRemoved + QPointF(canvas->width() / 2, 0);
        EXPECT_EQ(canvas->lineCount(), unified ? 4 : 3);
        pressAt(canvas, inRemoved);
        EXPECT_EQ(canvas->selectedText(), newer);
        pressAt(canvas, inAdded);
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), older);
    }
}

// A version whose description is a megabyte with no blank (and a Windows line end) and whose title
// is hundreds of thousands of characters: the card shows both whole, each in a box of a few lines
// that scrolls, without holding the window's thread and without widening the window; what is
// copied is the stored text, its CR LF one line end (the card showed the first 2,048 characters
// of each, then "…").
TEST_F(VersionsTest, AVersionsLongTitleAndDescriptionAreShownWholeInItsCard) {
    const QString title = test::unbrokenText(300 * 1000, 7);
    const QString description =
        test::unbrokenText(512 * 1024, 8) + "\r\n" + test::unbrokenText(512 * 1024, 9);
    const qint64 id = fake.addPrompt(account.userId, {{"title", "Short"}, {"prompt", "one"}});
    fake.updatePrompt(account.userId, id,
                      {{"title", title}, {"description", description}, {"prompt", "two"}});
    store->upsertFromServer(*core::Prompt::fromJson(*fake.prompt(account.userId, id)));

    QWidget window;
    auto* view = showHistory(window, id, 2);
    ASSERT_NE(view, nullptr);
    const qint64 oldest = fake.versions(account.userId, id)[1].toObject().value("id").toInteger();
    const qint64 latest = fake.versions(account.userId, id)[0].toObject().value("id").toInteger();
    app::VersionPreviewPane& preview = view->preview();
    QTest::mouseClick(view->timeline().card(oldest), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(test::waitUntil([&] { return preview.titleLabel()->text() == "Short"; }));
    const int narrowest = window.minimumSizeHint().width();

    const QDeadlineTimer deadline(60000);
    QWidget beside;
    auto* turns = new test::PaintProbe(&beside);
    turns->takeLongestGap();
    theme::LongTextEdit* shown = preview.descriptionBox();
    auto* probe = test::PaintProbe::of(shown);
    ASSERT_TRUE(probe->settles(
        [&] { QTest::mouseClick(view->timeline().card(latest), Qt::LeftButton, {}, QPoint(40, 40)); },
        int(deadline.remainingTime()),
        [&] { return shown->isVisible() && preview.titleBox()->isVisible(); }));
    ASSERT_TRUE(
        probe->settles([&] { shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->maximum()); },
                       int(deadline.remainingTime())));
    EXPECT_LT(turns->takeLongestGap(), test::kGenerousGapMs);

    EXPECT_TRUE(preview.descriptionLabel()->isHidden());
    EXPECT_TRUE(preview.titleLabel()->isHidden());
    EXPECT_LE(shown->height(), 200) << "a few lines that scroll, not a card as tall as the text";
    EXPECT_LE(preview.titleBox()->height(), 100);
    EXPECT_GT(shown->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(window.width(), 1024);
    EXPECT_EQ(window.minimumSizeHint().width(), narrowest) << "the long texts widen nothing";

    const QString stored = theme::LongLineBreaks::withNewlines(description);
    ASSERT_EQ(stored.size(), description.size() - 1);
    shown->selectAll();
    shown->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), stored);
    preview.titleBox()->selectAll();
    preview.titleBox()->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), title);
}
