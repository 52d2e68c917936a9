#include "app/common/ToastController.h"
#include "app/common/ToastOverlay.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>

using cadrel::app::ToastController;
using namespace std::chrono_literals;

namespace {

// A toast over a window of `size`, shown.
struct ShownToast {
    explicit ShownToast(QSize size) {
        window.resize(size);
        window.show();
    }
    QWidget window;
    ToastController toast;
    cadrel::app::ToastOverlay overlay{&toast, &window};
};

} // namespace

TEST(ToastController, ClearsItselfAfterTheDisplayTime) {
    ToastController toast;
    toast.setDisplayTime(300ms);
    QSignalSpy changes(&toast, &ToastController::messageChanged);
    QElapsedTimer clock;
    clock.start();
    toast.show("Imported 3 prompts");
    EXPECT_EQ(toast.message(), QString("Imported 3 prompts"));
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_FALSE(toast.message().has_value());
    EXPECT_EQ(changes.count(), 2);
}

TEST(ToastController, ReplacedTextIsClearedByTheFirstTimer) {
    ToastController toast;
    toast.setDisplayTime(400ms);
    QSignalSpy changes(&toast, &ToastController::messageChanged);
    QElapsedTimer clock;
    clock.start();
    toast.show("first");
    toast.show("second"); // in place: no new timer
    EXPECT_EQ(toast.message(), QString("second"));
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_FALSE(toast.message().has_value());
    EXPECT_LT(clock.elapsed(), 790);
}

TEST(ToastController, EarlierTimerClearsATextShownAgain) {
    ToastController toast;
    toast.setDisplayTime(400ms);
    toast.show("first");
    toast.clear();
    toast.show("again");
    QSignalSpy changes(&toast, &ToastController::messageChanged);
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_FALSE(toast.message().has_value());
    // The second appearance's own timer fires later and finds nothing to clear.
    EXPECT_FALSE(changes.wait(600));
}

TEST(ToastController, EmptyTextIsAToastAndClearingNothingChangesNothing) {
    ToastController toast;
    toast.setDisplayTime(100ms);
    QSignalSpy changes(&toast, &ToastController::messageChanged);
    toast.clear();
    EXPECT_EQ(changes.count(), 0);
    toast.show("");
    EXPECT_EQ(toast.message(), QString(""));
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_FALSE(toast.message().has_value());
}

TEST(ToastController, TimerOfADestroyedToastNeverFires) {
    auto* toast = new ToastController;
    toast->setDisplayTime(50ms);
    toast->show("gone");
    QPointer<ToastController> guard(toast);
    delete toast;
    QObject waiter;
    QSignalSpy never(&waiter, &QObject::destroyed);
    EXPECT_FALSE(never.wait(200)); // running the event loop must not touch the deleted object
    EXPECT_TRUE(guard.isNull());
}

// A report the user must read (an import's counts and failures) outlives any display time and
// leaves when dismissed; a timed text written after it clears itself again.
TEST(ToastController, AReportStaysUntilDismissed) {
    ShownToast shown(QSize(600, 400));
    auto& [window, toast, overlay] = shown;
    toast.setDisplayTime(50ms);
    toast.show("Imported 2 prompts · 1 failed: notes.bin: not a text file",
               ToastController::Lifetime::untilDismissed);
    EXPECT_TRUE(overlay.dismissButton()->isVisibleTo(&overlay));

    // A timed toast started after the report, with six times its display time, comes and goes.
    ToastController witness;
    witness.setDisplayTime(300ms);
    witness.show("witness");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !witness.message(); }, 5000));
    EXPECT_EQ(toast.message(), QString("Imported 2 prompts · 1 failed: notes.bin: not a text file"));
    EXPECT_TRUE(overlay.isShowing());

    overlay.dismissButton()->click();
    EXPECT_FALSE(toast.message());
    EXPECT_FALSE(overlay.isShowing());

    toast.show("Report", ToastController::Lifetime::untilDismissed);
    toast.show("Couldn't save: the disk is full");
    EXPECT_FALSE(overlay.dismissButton()->isVisibleTo(&overlay));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast.message(); }, 5000));
}

// A text that fits the toast's widest line shows on one line, a file name not broken at its
// hyphens; a longer one wraps within that width.
TEST(ToastOverlay, ATextThatFitsStaysOnOneLine) {
    ShownToast shown(QSize(800, 500));
    auto& [window, toast, overlay] = shown;
    auto* label = overlay.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    const int line = label->fontMetrics().lineSpacing();
    toast.show(QString::fromUtf8("Library exported to \u201ccadrel-export-2026-12-16.json\u201d"));
    EXPECT_LT(label->height(), 2 * line);
    toast.show(QString("word ").repeated(60).trimmed());
    EXPECT_GE(label->height(), 2 * line);
    EXPECT_LE(label->width(), 520);
}

// The box behind a report's Details button bears the title its writer gave, over the report and
// the technical text.
TEST(ToastController, TheDetailsBoxBearsTheTitleItsWriterGave) {
    ShownToast shown(QSize(600, 400));
    auto& [window, toast, overlay] = shown;
    toast.show("2 images failed to upload", ToastController::Lifetime::untilDismissed,
               {"Upload Details", "a.png: HTTP 500\nb.png: HTTP 413"});
    ASSERT_TRUE(overlay.detailsButton()->isVisibleTo(&overlay));
    QTest::mouseClick(overlay.detailsButton(), Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            box = window.findChild<QMessageBox*>("toastDetailsBox");
            return box && box->isVisible();
        },
        5000));
    EXPECT_EQ(box->windowTitle(), "Upload Details");
    EXPECT_EQ(box->text(), "2 images failed to upload");
    EXPECT_EQ(box->detailedText(), "a.png: HTTP 500\nb.png: HTTP 413");
    box->close();
}
