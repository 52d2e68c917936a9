#include "app/versions/VersionHistoryView.h"
#include "app/versions/DiffRowsCanvas.h"
#include "app/versions/DiffRowsComputation.h"
#include "app/versions/DiffView.h"
#include "app/versions/FilledButton.h"
#include "app/versions/TintedPill.h"
#include "app/versions/VersionHistoryModel.h"
#include "app/versions/VersionKeyFilter.h"
#include "app/versions/VersionPreviewPane.h"
#include "app/versions/VersionRowCard.h"
#include "app/versions/VersionStatusLine.h"
#include "app/versions/VersionTimeline.h"
#include "core/diff/DiffEngine.h"
#include "tests/support/DamagedTablePage.h"
#include "tests/theme/Contrast.h"
#include "tests/versions/VersionsFixture.h"
#include "theme/ElidedLabel.h"
#include "theme/LineLimitedLabel.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"
#include "theme/SystemColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace cadrel;
using test::VersionsTest;
using test::waitUntil;

namespace {

class VersionHistoryViewTest : public test::VersionsTest {
protected:
    void SetUp() override {
        VersionsTest::SetUp();
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        layout->addWidget(field);
        view = new app::VersionHistoryView(*services, promptId);
        layout->addWidget(view);
        window.resize(1100, 700);
        window.show();
        ASSERT_TRUE(test::waitUntil(
            [&] { return !view->model().isLoading() && view->model().versions().size() == 3; }));
        view->setFocus();
    }
    app::VersionHistoryModel& model() { return view->model(); }
    // A prompt saved as `older`, then as `current`, its history shown in `host` with the older
    // version picked.
    app::VersionHistoryView* showOlderVersion(QWidget& host, const QString& older, const QString& current) {
        const qint64 id = fake.addPrompt(account.userId, {{"title", "Windows"}, {"prompt", older}});
        fake.updatePrompt(account.userId, id, {{"prompt", current}});
        store->upsertFromServer(*core::Prompt::fromJson(*fake.prompt(account.userId, id)));
        auto* layout = new QVBoxLayout(&host);
        auto* history = new app::VersionHistoryView(*services, id);
        layout->addWidget(history);
        host.resize(1024, 700);
        host.show();
        EXPECT_TRUE(test::waitUntil(
            [&] { return !history->model().isLoading() && history->model().versions().size() == 2; }));
        const qint64 olderId = fake.versions(account.userId, id)[1].toObject().value("id").toInteger();
        if (app::VersionRowCard* card = history->timeline().card(olderId))
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 40));
        return history;
    }
    // Clicks the middle row's Restore button and waits until the restore has ended.
    void restoreTheMiddleVersion() {
        restored = versionId(1);
        app::VersionRowCard* middle = view->timeline().card(restored);
        ASSERT_NE(middle, nullptr);
        QAbstractButton* restore = nullptr;
        for (QAbstractButton* button : middle->findChildren<QAbstractButton*>()) {
            if (button->toolTip() == "Restore this version")
                restore = button;
        }
        ASSERT_NE(restore, nullptr);
        fake.clearRequests();
        QTest::mouseClick(restore, Qt::LeftButton);
        ASSERT_TRUE(
            test::waitUntil([&] { return fake.requests().size() >= 1 && !model().restoringVersionID(); }));
        QApplication::processEvents();
    }
    // A failed restore is said over the list, which stays as it was: no reload shows the version
    // restored when the library does not hold it.
    void expectAFailedRestore(const QString& words) {
        EXPECT_EQ(
            requestLines(),
            QStringList{
                QStringLiteral("POST /api/prompts/%1/versions/%2/restore").arg(promptId).arg(restored)});
        EXPECT_EQ(model().versions().size(), 3);
        EXPECT_TRUE(view->timeline().isVisible());
        EXPECT_TRUE(view->restoreFailure().isVisible());
        EXPECT_EQ(view->restoreFailure().text(), words);
    }

    QAbstractButton* refreshButton() const {
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
            if (button->text() == "Refresh")
                return button;
        return nullptr;
    }

    QWidget window;
    QLineEdit* field = nullptr;
    app::VersionHistoryView* view = nullptr;
    qint64 restored = 0;
};

} // namespace

TEST_F(VersionHistoryViewTest, SelectingAVersionShowsItsDiffAndCopiesIt) {
    ASSERT_TRUE(view->keyFilter().isInstalled());
    app::VersionRowCard* oldest = view->timeline().card(versionId(2));
    ASSERT_NE(oldest, nullptr);
    QTest::mouseClick(oldest, Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(test::waitUntil(
        [&] { return model().preview().version && model().preview().version->id == versionId(2); }));

    // From the current text (v3) to v1.
    app::DiffView* diff = view->preview().diffView();
    ASSERT_TRUE(diff->isVisible());
    const QString expected =
        core::DiffEngine::plainText(core::DiffEngine::diff({"Hi", "there", "World!"}, {"Hello", "World"}));
    EXPECT_EQ(core::DiffEngine::plainText(diff->computation().rows()), expected);
    diff->copyDiff();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_EQ(expected, "- Hi\n- there\n- World!\n+ Hello\n+ World");

    // Split, dragging over the left column selects its lines; Ctrl+C copies them.
    test::clickDiffMode(view->preview(), "Split");
    auto* canvas = diff->findChild<app::DiffRowsCanvas*>();
    ASSERT_NE(canvas, nullptr);
    const auto send = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(20, y), canvas->mapToGlobal(QPointF(20, y)), Qt::LeftButton, buttons,
                          {});
        QApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseButtonPress, 6, Qt::LeftButton);
    send(QEvent::MouseMove, canvas->height() - 6, Qt::LeftButton);
    EXPECT_EQ(canvas->selectedText(), "Hi\nthere\nWorld!");
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hi\nthere\nWorld!");
}

// The mode segments lay the same rows out in one column or two: unified, a removed line stands on
// its own tinted line across the width, above the added lines of its run, and a drag selects the
// lines as they read there; split, the removed line's right cell is blank. Either way only the
// texts' lines are copied, never a marker. The mode stays as chosen when another version is shown.
TEST_F(VersionHistoryViewTest, TheModeSegmentsSwitchTheDiffBetweenOneColumnAndTwo) {
    QTest::mouseClick(view->timeline().card(versionId(2)), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(waitUntil([&] { return view->preview().diffView()->isVisible(); }));
    app::DiffView* diff = view->preview().diffView();
    auto* canvas = diff->findChild<app::DiffRowsCanvas*>();
    ASSERT_NE(canvas, nullptr);
    const auto dragOverAll = [&](qreal x) {
        for (const auto& [type, y] :
             {std::pair{QEvent::MouseButtonPress, 6}, {QEvent::MouseMove, canvas->height() - 6}}) {
            QMouseEvent event(type, QPointF(x, y), canvas->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                              Qt::LeftButton, {});
            QApplication::sendEvent(canvas, &event);
        }
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };
    // The first line's background near the left edge and near the right one.
    const auto firstLineEnds = [&] {
        QApplication::processEvents();
        const QImage image = canvas->grab().toImage();
        const int y = 6 * image.height() / canvas->height();
        return std::pair{image.pixelColor(2, y), image.pixelColor(image.width() - 3, y)};
    };

    struct Mode {
        const char* title;
        bool unified;
        qsizetype lines;
        // From the far right of the canvas.
        QString dragged;
    };
    const Mode modes[] = {
        {"Unified", true, 5, "Hi\nthere\nWorld!\nHello\nWorld"},
        {"Split", false, 4, "Hello\nWorld"},
        {"Unified", true, 5, "Hi\nthere\nWorld!\nHello\nWorld"},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.title);
        test::clickDiffMode(view->preview(), mode.title);
        EXPECT_EQ(model().diffMode(), mode.unified ? app::VersionHistoryModel::DiffMode::unified
                                                   : app::VersionHistoryModel::DiffMode::split);
        EXPECT_EQ(diff->isUnified(), mode.unified);
        EXPECT_EQ(canvas->lineCount(), mode.lines);
        ASSERT_TRUE(waitUntil([&] { return canvas->measuredRows() == canvas->lineCount(); }));
        EXPECT_EQ(dragOverAll(canvas->width() - 10), mode.dragged);
        const auto [leftEnd, rightEnd] = firstLineEnds();
        EXPECT_EQ(leftEnd == rightEnd, mode.unified)
            << leftEnd.name().toStdString() << " " << rightEnd.name().toStdString();
    }

    // Another version keeps the mode.
    QTest::mouseClick(view->timeline().card(versionId(1)), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(waitUntil(
        [&] { return model().preview().version && model().preview().version->id == versionId(1); }));
    EXPECT_TRUE(diff->isUnified());
}

// A version saved with Windows line ends reads line for line like the same lines with line feeds:
// in either mode only the lines that differ are marked, and what is copied has no carriage return.
TEST_F(VersionHistoryViewTest, CarriageReturnsAreNoDifferenceInEitherMode) {
    QWidget other;
    app::VersionHistoryView* history =
        showOlderVersion(other, "one\r\ntwo\r\nthree", "one\ntwo\nthree\nfour");
    app::DiffView* diff = history->preview().diffView();
    ASSERT_TRUE(waitUntil([&] { return diff->isVisible() && diff->computation().rows().size() == 4; }));
    auto* canvas = diff->findChild<app::DiffRowsCanvas*>();
    // From the current text (line feeds) to the older version (CR LF): one line removed, no other
    // line marked.
    EXPECT_EQ(core::DiffEngine::plainText(diff->computation().rows()), "  one\n  two\n  three\n- four");
    for (const char* title : {"Unified", "Split"}) {
        SCOPED_TRACE(title);
        test::clickDiffMode(history->preview(), title);
        EXPECT_EQ(canvas->lineCount(), 4);
        for (const auto& [type, y] :
             {std::pair{QEvent::MouseButtonPress, 6}, {QEvent::MouseMove, canvas->height() - 6}}) {
            // The right side, which shows the older version's lines when split.
            const QPointF at(canvas->width() - 10, y);
            QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(canvas, &event);
        }
        QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  QString(title) == "Split" ? "one\ntwo\nthree" : "one\ntwo\nthree\nfour");
    }
}

// A version that differs from the current text only in how its lines end is the same text.
TEST_F(VersionHistoryViewTest, AVersionDifferingOnlyInItsLineEndsShowsNoDifferences) {
    QWidget other;
    app::VersionHistoryView* history = showOlderVersion(other, "one\r\ntwo\r\n", "one\ntwo\n");
    const auto noDifferences = [&] {
        for (QLabel* label : history->preview().findChildren<QLabel*>()) {
            if (label->text() == "No differences" && label->isVisible())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(noDifferences));
    EXPECT_FALSE(history->preview().diffView()->isVisible());
}

TEST_F(VersionHistoryViewTest, ArrowKeysMoveTheSelectionUnlessATextFieldHasTheFocus) {
    ASSERT_EQ(model().selectedVersionID(), versionId(0));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(model().selectedVersionID(), versionId(1));
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model().selectedVersionID(), versionId(2));
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(model().selectedVersionID(), versionId(2));

    field->setFocus();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::waitUntil([&] { return window.focusWidget() == field; }));
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(model().selectedVersionID(), versionId(2));

    // So does a list elsewhere in the window.
    auto* list = new QListWidget(&window);
    list->addItems({"a", "b"});
    window.layout()->addWidget(list);
    list->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return window.focusWidget() == list; }));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(model().selectedVersionID(), versionId(2));

    // Another window's arrow keys pass on untouched.
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Up);
    EXPECT_EQ(model().selectedVersionID(), versionId(2));

    view->hide();
    EXPECT_FALSE(view->keyFilter().isInstalled());
}

TEST_F(VersionHistoryViewTest, SwitchingToDarkAtRunTimeRecoloursTheTexts) {
    QTest::mouseClick(view->timeline().card(versionId(2)), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(test::waitUntil([&] { return view->preview().diffView()->isVisible(); }));
    const QPalette before = QApplication::palette();
    const QPalette dark = theme::SystemColors::darkPalette();
    QApplication::setPalette(dark);
    QApplication::processEvents();

    const auto labelWith = [](QWidget* parent, const QString& text) -> QLabel* {
        for (QLabel* label : parent->findChildren<QLabel*>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    };
    QLabel* heading = labelWith(view->preview().diffView(), "Current");
    QLabel* title = labelWith(view->timeline().card(versionId(1)), "Greeting");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), theme::SystemColors::secondaryLabel(dark));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    QApplication::setPalette(before);
}

// The versions' small blue texts (a row's note, the preview's note and number, the chosen diff
// mode) read at 4.5:1 in dark and light on what they stand on, the selected row and the tints
// included.
TEST_F(VersionHistoryViewTest, BlueTextsReadInDarkAndLight) {
    using theme::MacDesignTokens::blue;
    QTest::mouseClick(view->timeline().card(versionId(1)), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(test::waitUntil([&] { return view->preview().diffView()->isVisible(); }));
    const QPalette before = QApplication::palette();
    const auto labelWith = [](QWidget* parent, const QString& text) -> QLabel* {
        for (QLabel* label : parent->findChildren<QLabel*>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    };
    // Looked up after each switch: the list may be laid out anew.
    const auto blueTexts = [&] {
        QList<std::pair<const char*, QColor>> texts;
        const auto textOf = [](QWidget* label) {
            return label ? label->palette().color(QPalette::WindowText) : QColor();
        };
        auto* rowNote = view->timeline().card(versionId(1))->findChild<theme::LineLimitedLabel*>();
        texts.append({"row note", textOf(rowNote && rowNote->text() == "Updated" ? rowNote : nullptr)});
        texts.append(
            {"preview note", textOf(labelWith(&view->preview(), QString::fromUtf8("\u2014 Updated")))});
        for (app::TintedPill* pill : view->preview().findChildren<app::TintedPill*>()) {
            if (pill->text().startsWith('v'))
                texts.append({"version number", pill->colors().text});
        }
        return texts;
    };

    for (const theme::Appearance appearance : {theme::Appearance::dark, theme::Appearance::light}) {
        const QPalette palette = theme::SystemColors::palette(appearance);
        QApplication::setPalette(palette);
        QApplication::processEvents();
        QList<QColor> grounds{palette.color(QPalette::Window),
                              theme::MacDesignTokens::surface().resolve(appearance),
                              theme::MacDesignTokens::surfaceRaised().resolve(appearance)};
        for (const QColor& ground : QList<QColor>(grounds)) {
            grounds.append(test::over(theme::MacDesignTokens::blueTint(), ground));
            QColor selected = blue();
            selected.setAlphaF(0.1f);
            grounds.append(test::over(selected, ground));
        }
        const auto texts = blueTexts();
        ASSERT_EQ(texts.size(), 3);
        for (const auto& [name, colour] : texts) {
            for (const QColor& ground : std::as_const(grounds))
                EXPECT_GE(test::contrast(colour, ground), 4.5)
                    << name << " on " << ground.name().toStdString()
                    << (appearance == theme::Appearance::dark ? " (dark)" : " (light)");
        }
    }
    QApplication::setPalette(before);
}

// The rows' small green and red texts (the latest version's number and "LATEST", a version's count
// of characters gained or lost on its tint, Restore on its tint) read at 4.5:1 in dark and light on
// the row as painted, the chosen row's blue included.
TEST_F(VersionHistoryViewTest, GreenAndRedTextsReadInDarkAndLight) {
    const QPalette before = QApplication::palette();
    for (const theme::Appearance appearance : {theme::Appearance::dark, theme::Appearance::light}) {
        SCOPED_TRACE(appearance == theme::Appearance::dark ? "dark" : "light");
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        // v3 (the latest, chosen) lost two characters, v2 gained six.
        int measured = 0;
        for (const qint64 id : {versionId(0), versionId(1)}) {
            app::VersionRowCard* card = view->timeline().card(id);
            ASSERT_NE(card, nullptr);
            // The row's ground: the colour most of it holds as painted.
            const QRgb ground = test::groundOf(
                test::colourCounts(image, QRect(card->mapTo(&window, QPoint(0, 0)), card->size())));
            const auto expectReads = [&](const QString& name, const QColor& text, const QColor& fill) {
                ++measured;
                EXPECT_GE(test::contrast(text, test::over(fill, QColor(ground))), 4.5)
                    << name.toStdString() << " on " << QColor(ground).name().toStdString();
            };
            for (app::TintedPill* pill : card->findChildren<app::TintedPill*>())
                if (pill->isVisible() && pill->text() != "Current")
                    expectReads(pill->text(), pill->colors().text, pill->colors().fill);
            for (QLabel* label : card->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == "LATEST")
                    expectReads(label->text(), label->palette().color(QPalette::WindowText), Qt::transparent);
            for (app::FilledButton* button : card->findChildren<app::FilledButton*>())
                if (button->isVisible() && button->text() == "Restore")
                    expectReads(button->text(), button->style().foreground, button->style().fill);
        }
        EXPECT_EQ(measured, 6) << "v3, LATEST, -2 chars, v2, +6 chars, Restore";
    }
    QApplication::setPalette(before);
}

TEST_F(VersionHistoryViewTest, RestoreFromTheListReloadsIt) {
    app::VersionRowCard* middle = view->timeline().card(versionId(1));
    ASSERT_NE(middle, nullptr);
    fake.clearRequests();
    QMetaObject::invokeMethod(middle, [&] { model().restore(versionId(1)); });
    ASSERT_TRUE(
        test::waitUntil([&] { return model().versions().size() == 4 && !model().restoringVersionID(); }));
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hello\nthere\nWorld");
    EXPECT_NE(view->timeline().card(model().versions()[0].id), nullptr);
}

// The service has the version back, but the library's file was damaged before the restored prompt
// could be stored: the restore is said to have failed, in the user's words, with SQLite's own
// text only in the details.
TEST_F(VersionHistoryViewTest, ARestoreTheLibraryCannotStoreIsSaidToHaveFailed) {
    ASSERT_TRUE(test::damageTablePage(temp.storePath(), "CachedPrompt"));
    restoreTheMiddleVersion();
    expectAFailedRestore("The version couldn't be restored: the library file is damaged.");
    EXPECT_TRUE(view->restoreFailure().toolTip().contains("malformed"))
        << view->restoreFailure().toolTip().toStdString();
}

// A store that refuses the write keeps the prompt as the user had it; once the store takes writes
// again, Refresh clears the message and shows what the service holds.
TEST_F(VersionHistoryViewTest, ARefusedRestoreKeepsThePromptAsItWas) {
    ASSERT_TRUE(temp.execSql("CREATE TRIGGER refuse BEFORE UPDATE ON \"CachedPrompt\" BEGIN SELECT "
                             "RAISE(ABORT, 'no writes here'); END"));
    restoreTheMiddleVersion();
    ASSERT_NO_FATAL_FAILURE(expectAFailedRestore(
        "The version couldn't be restored: the library file could not be read or written."));
    EXPECT_TRUE(view->restoreFailure().toolTip().contains("no writes here"))
        << view->restoreFailure().toolTip().toStdString();
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hi\nthere\nWorld!");
    EXPECT_EQ(model().compareText(), "Hi\nthere\nWorld!");

    ASSERT_TRUE(temp.execSql("DROP TRIGGER refuse"));
    QCoro::waitFor(model().load());
    EXPECT_FALSE(view->restoreFailure().isVisible());
    EXPECT_EQ(model().versions().size(), 4);
}

// The restore reached the service, but the library refuses writes: a Refresh then lists the version
// restored while the library still holds the text from before, which the banner keeps saying.
TEST_F(VersionHistoryViewTest, ARefreshTheLibraryCannotStoreIsSaidOverTheList) {
    ASSERT_TRUE(temp.execSql("CREATE TRIGGER refuse BEFORE UPDATE ON \"CachedPrompt\" BEGIN SELECT "
                             "RAISE(ABORT, 'no writes here'); END"));
    restoreTheMiddleVersion();
    ASSERT_TRUE(view->restoreFailure().isVisible());
    QAbstractButton* refresh = refreshButton();
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !model().isLoading() && model().versions().size() == 4; }));
    EXPECT_TRUE(view->restoreFailure().isVisible());
    EXPECT_EQ(view->restoreFailure().text(),
              "This prompt couldn't be updated from the service: the library file could not be read or "
              "written.");
    EXPECT_TRUE(view->restoreFailure().toolTip().contains("no writes here"))
        << view->restoreFailure().toolTip().toStdString();
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hi\nthere\nWorld!");

    ASSERT_TRUE(temp.execSql("DROP TRIGGER refuse"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !model().isLoading() && !view->restoreFailure().isVisible(); }));
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hello\nthere\nWorld");
}

// The prompt was edited elsewhere: a Refresh lists the new version, but the prompt itself is not
// read back (the service fails, or answers with another prompt), so the library still shows the
// text from before, which the banner says until a Refresh reads it.
TEST_F(VersionHistoryViewTest, ARefreshWhosePromptIsNotReadBackSaysSo) {
    const qint64 other = fake.addPrompt(account.userId, {{"title", "Someone else"}, {"prompt", "Other"}});
    const struct {
        int status;
        QByteArray body;
        QString words;
    } cases[] = {
        {503, R"({"error":"Service unavailable"})", "Service unavailable."},
        {200, QJsonDocument(*fake.prompt(account.userId, other)).toJson(),
         "The service sent back another prompt than the one asked for."},
    };
    int edits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const QString edited = QStringLiteral("Edited on the web %1").arg(++edits);
        ASSERT_TRUE(fake.updatePrompt(account.userId, promptId, {{"prompt", edited}}));
        const qsizetype listed = model().versions().size() + 1;
        // The list is read as usual; the read of the prompt behind it gets the answer of the case.
        fake.holdRequest(1);
        QTest::mouseClick(refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return fake.isHoldingRequest(); }));
        fake.answerNext(1, c.status, c.body);
        fake.releaseHeldRequest(true);
        ASSERT_TRUE(
            test::waitUntil([&] { return !model().isLoading() && model().versions().size() == listed; }));
        EXPECT_TRUE(view->restoreFailure().isVisible());
        EXPECT_EQ(view->restoreFailure().text(),
                  "This prompt couldn't be updated from the service. " + c.words);
        EXPECT_NE(store->prompt(promptId)->promptText(), edited);
        EXPECT_FALSE(store->prompt(other));

        QTest::mouseClick(refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(
            test::waitUntil([&] { return !model().isLoading() && !view->restoreFailure().isVisible(); }));
        EXPECT_EQ(store->prompt(promptId)->promptText(), edited);
    }
}

// A restore answered with another prompt's record fails in words, and stores nothing: neither over
// this prompt nor as a row of the other one.
TEST_F(VersionHistoryViewTest, ARestoreAnsweredWithAnotherPromptIsRefused) {
    const qint64 other = fake.addPrompt(account.userId, {{"title", "Someone else"}, {"prompt", "Other"}});
    fake.answerNext(1, 200, QJsonDocument(*fake.prompt(account.userId, other)).toJson());
    restoreTheMiddleVersion();
    expectAFailedRestore(
        "The version couldn't be restored. The service sent back another prompt than the one asked for.");
    EXPECT_FALSE(store->prompt(other));
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hi\nthere\nWorld!");
    EXPECT_EQ(store->prompt(promptId)->title(), "Greeting v3");
}

// A restore the service refuses is said too, over the rows it leaves unchanged.
TEST_F(VersionHistoryViewTest, ARestoreTheServiceRefusesIsSaidOverTheList) {
    fake.failNext(1, 500, R"({"error":"Restore is not possible"})");
    restoreTheMiddleVersion();
    expectAFailedRestore("The version couldn't be restored. Restore is not possible.");
    EXPECT_EQ(model().error(), "Restore is not possible");
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hi\nthere\nWorld!");
}

// The list is loaded as the tab opens; an edit saved then reaches the service a moment later and
// makes a version the list must show, not only the tab's count.
TEST_F(VersionHistoryViewTest, AnEditSavedWhileTheListShowsAppearsOnceTheServiceHasIt) {
    core::PromptEdit edit;
    edit.promptText = QStringLiteral("Hi\nthere\nall");
    ASSERT_TRUE(writes->updatePrompt(store->prompt(promptId), edit));
    ASSERT_TRUE(test::waitUntil([&] { return store->prompt(promptId)->versionCount() == 4; }));
    ASSERT_TRUE(test::waitUntil([&] { return !model().isLoading() && model().versions().size() == 4; }));
    const qint64 newest = model().versions()[0].id;
    EXPECT_EQ(newest, versionId(0));
    ASSERT_NE(view->timeline().card(newest), nullptr);
    EXPECT_EQ(model().selectedVersionID(), std::optional<qint64>(versionId(1)));
    ASSERT_TRUE(model().rows()[0].latest);
    EXPECT_EQ(model().rows()[0].badge, QStringLiteral("v4"));
}

TEST_F(VersionsTest, FirstLoadErrorShowsInPlaceOfTheListUntilARefreshSucceeds) {
    fake.failNext(1, 503, R"({"error":"Service unavailable"})");
    app::VersionHistoryView view(*services, promptId);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.model().isLoading(); }));
    EXPECT_EQ(view.statusLine().message(), "Service unavailable");
    EXPECT_FALSE(view.timeline().isVisible());

    QCoro::Task<> refresh = view.model().load();
    EXPECT_EQ(view.statusLine().message(), QString::fromUtf8("Loading versions…"));
    QCoro::waitFor(std::move(refresh));
    EXPECT_TRUE(view.timeline().isVisible());

    // A failing reload leaves the rows on screen without a message.
    fake.failNext(1, 503, R"({"error":"Service unavailable"})");
    QCoro::waitFor(view.model().load());
    EXPECT_EQ(view.model().versions().size(), 3);
    EXPECT_TRUE(view.timeline().isVisible());

    fake.answerNext(1, 200, "[]");
    QCoro::waitFor(view.model().load());
    EXPECT_EQ(view.statusLine().message(), "No versions yet. Save edits to build history.");
}

// A version's title longer than its card is shortened with "…" on its one line, never cut off
// mid-letter, and the whole title is still there to read (the tooltip), in the narrowest window.
TEST_F(VersionsTest, ATitleWiderThanItsCardIsShortenedNotCut) {
    const QString title = QStringLiteral("Quarterly report summary for the regional sales teams, with "
                                         "notes \u05E9\u05DC\u05D5\u05DD \U0001F389 and a long tail");
    fake.updatePrompt(account.userId, promptId, {{"title", title}});
    cacheServicePrompt();
    QWidget window;
    auto* view = showHistory(window, promptId, 4, {720, 480});
    ASSERT_NE(view, nullptr);
    app::VersionRowCard* latest = view->timeline().card(view->model().versions().first().id);
    ASSERT_NE(latest, nullptr);
    ASSERT_TRUE(waitUntil([&] { return latest->isVisible() && latest->width() > 0; }));
    QLabel* shown = nullptr;
    for (QLabel* label : latest->findChildren<QLabel*>()) {
        if (label->text() == title)
            shown = label;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->wordWrap());
    EXPECT_LT(shown->width(), QFontMetrics(shown->font()).horizontalAdvance(title));
    EXPECT_GE(shown->width(), shown->minimumSizeHint().width()) << "the title is cut off, not shortened";
    EXPECT_EQ(shown->toolTip(), theme::plainToolTip(title));
}

// A note holding a run wider than the card (a commit hash, a link, a long token) wraps inside its
// card, broken anywhere: no card grows past the list's column, so every row's copy and restore
// stay in view, in the detail's size and in a small window. A note of more lines shows its first
// two, the second ending in "…".
TEST_F(VersionsTest, NotesOfAnyWidthKeepEveryRowsButtonsInsideTheList) {
    fake.updatePrompt(account.userId, promptId, {{"prompt", "Hi\nthere\nWorld!\nAgain"}});
    cacheServicePrompt();
    const QStringList notes{
        QStringLiteral("Merged 9fceb02d0ae598e95dc970b74767f19372d61af8"),
        QStringLiteral("See https://docs.example.com/teams/prompts/guidelines/2026/versions/"
                       "rollback-and-restore-procedures.html#restoring-a-version"),
        QString(300, u'x'),
        QStringLiteral("First line of the note\nSecond line of the note\nThird line of the note"),
    };
    for (const QSize size : {QSize(900, 800), QSize(640, 620)}) {
        SCOPED_TRACE(size.width());
        const QJsonArray list = answerWithNotes(notes);
        ASSERT_EQ(list.size(), notes.size());
        QWidget window;
        auto* view = showHistory(window, promptId, notes.size(), size);
        ASSERT_NE(view, nullptr);
        QWidget* column = view->timeline().parentWidget();
        QApplication::processEvents();
        for (qsizetype k = 0; k < list.size(); ++k) {
            SCOPED_TRACE(k);
            app::VersionRowCard* card = view->timeline().card(list[k].toObject()["id"].toInteger());
            ASSERT_NE(card, nullptr);
            QList<QWidget*> buttons;
            for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
                if (button->isVisible())
                    buttons.append(button);
            }
            for (app::TintedPill* pill : card->findChildren<app::TintedPill*>()) {
                if (pill->isVisible() && pill->text() == "Current")
                    buttons.append(pill);
            }
            ASSERT_EQ(buttons.size(), 2) << "copy, and Restore or Current";
            for (QWidget* button : buttons) {
                const QRect inColumn(button->mapTo(column, QPoint(0, 0)), button->size());
                EXPECT_GE(inColumn.left(), 0);
                EXPECT_LE(inColumn.right(), column->width() - 1);
            }
        }
        const app::VersionRowCard* last = view->timeline().card(list[3].toObject()["id"].toInteger());
        auto* note = last->findChild<theme::LineLimitedLabel*>();
        ASSERT_NE(note, nullptr);
        const QStringList lines = note->visibleLines(note->width());
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].trimmed(), "First line of the note");
        EXPECT_TRUE(lines[1].startsWith("Second line")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026"))) << lines[1].toStdString();
        // The card takes the note's height once its width is known, a layout pass later.
        const int twoLines = 2 * QFontMetrics(note->font()).lineSpacing();
        EXPECT_TRUE(QTest::qWaitFor([&] { return note->height() >= twoLines; }))
            << "both lines whole: " << note->height() << " of " << twoLines;
    }
}

// A note is as tall as the lines it needs at the width its card has, at most two, the second ending
// in "…" where more follows: in a detail column of 900 and of 1024 wide, after the window is
// resized and after the splitter beside the history is dragged. A note that fits one line where
// its card was first laid out gets its second line when the card narrows, and gives it back when
// the card widens again.
TEST_F(VersionsTest, ANoteIsAsTallAsTheLinesItNeedsAtEveryWidth) {
    const QStringList notes{
        QStringLiteral("Tightened the tone and added two examples for the edge cases"),
        QStringLiteral("Merged from 9fceb02d0ae598e95dc970b74767f19372d61af8"),
        QStringLiteral("From https://docs.google.com/document/d/1x9AbCdEfGhIjKlMnOpQrStUvWxYz0123456789/"
                       "edit?usp=sharing&ouid=104512345678901234567"),
    };
    const QJsonArray list = answerWithNotes(notes);
    ASSERT_EQ(list.size(), notes.size());
    // The history beside another pane, as the library window's detail column sits beside its list.
    QSplitter splitter;
    splitter.setChildrenCollapsible(false);
    auto* beside = new QWidget;
    beside->setMinimumWidth(100);
    splitter.addWidget(beside);
    auto* view = new app::VersionHistoryView(*services, promptId);
    splitter.addWidget(view);
    splitter.resize(1024, 700);
    splitter.setSizes({100, 924});
    splitter.show();
    ASSERT_TRUE(waitUntil([&] { return !view->model().isLoading() && view->model().versions().size() == 3; }));

    QList<QSet<qsizetype>> lineCounts(notes.size());
    const auto expectWholeNotes = [&](const QString& where) {
        SCOPED_TRACE(where.toStdString());
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        for (qsizetype k = 0; k < notes.size(); ++k) {
            SCOPED_TRACE(notes[k].toStdString());
            app::VersionRowCard* card = view->timeline().card(list[k].toObject()["id"].toInteger());
            ASSERT_NE(card, nullptr);
            auto* note = card->findChild<theme::LineLimitedLabel*>();
            ASSERT_NE(note, nullptr);
            const QStringList lines = note->visibleLines(note->width());
            lineCounts[k].insert(lines.size());
            EXPECT_EQ(note->height(), lines.size() * QFontMetrics(note->font()).lineSpacing())
                << lines.join(" | ").toStdString() << " at " << note->width() << " px";
            EXPECT_TRUE(card->rect().contains(note->geometry()));
            const QString shown = lines.join(QString());
            if (shown.size() < notes[k].size()) {
                EXPECT_EQ(lines.size(), 2);
                EXPECT_TRUE(lines.last().endsWith(QStringLiteral("\u2026"))) << lines.last().toStdString();
            }
        }
    };
    expectWholeNotes("1024x700");
    splitter.resize(900, 700);
    expectWholeNotes("900x700");
    // Dragged so the history stands its list above its preview, full width, then back.
    splitter.setSizes({400, 500});
    expectWholeNotes("history 500 wide");
    splitter.setSizes({100, 800});
    expectWholeNotes("history 800 wide");
    splitter.resize(1024, 700);
    expectWholeNotes("1024x700 again");
    splitter.resize(1600, 700);
    splitter.setSizes({100, 1500});
    expectWholeNotes("1600x700");
    splitter.resize(900, 700);
    expectWholeNotes("900x700 again");
    // Each width above was one a note needed another count of lines at.
    for (qsizetype k = 0; k < 2; ++k)
        EXPECT_EQ(lineCounts[k], (QSet<qsizetype>{1, 2})) << notes[k].toStdString();
}

// The selected version's note keeps to one line in the preview's header: a long one is shortened
// with "…" within its room, before Copy, at a narrow and a wide window; a short one shows whole.
TEST_F(VersionsTest, ThePreviewsNoteKeepsToOneLineBeforeCopy) {
    const QString longNote = QStringLiteral("Rewrote the intro so the model asks one clarifying question "
                                            "first, then added a constraint about tone, length and the "
                                            "audience, and dropped the examples that repeated each other");
    const QJsonArray list = answerWithNotes({longNote, QStringLiteral("Tidied")});
    QWidget window;
    auto* view = showHistory(window, promptId, 3, {640, 620});
    ASSERT_NE(view, nullptr);
    app::VersionPreviewPane& preview = view->preview();
    const auto noteShown = [&](const QString& note) -> theme::ElidedLabel* {
        for (QLabel* label : preview.findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == QStringLiteral("\u2014 ") + note)
                return qobject_cast<theme::ElidedLabel*>(label);
        }
        return nullptr;
    };
    const auto copyButton = [&]() -> QWidget* {
        for (app::FilledButton* button : preview.findChildren<app::FilledButton*>())
            if (button->text() == "Copy")
                return button;
        return nullptr;
    };
    for (const QSize size : {QSize(640, 620), QSize(1024, 700), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        for (const QString& note : {longNote, QStringLiteral("Tidied")}) {
            view->model().select(list[note == longNote ? 0 : 1].toObject()["id"].toInteger());
            theme::ElidedLabel* label = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (label = noteShown(note)) != nullptr; }));
            QApplication::processEvents();
            const QString shown = label->shownText();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
            QWidget* copy = copyButton();
            ASSERT_NE(copy, nullptr);
            EXPECT_LE(label->mapTo(&preview, QPoint(label->width(), 0)).x(),
                      copy->mapTo(&preview, QPoint()).x());
            if (note == longNote) {
                EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
                EXPECT_TRUE(shown.startsWith(QStringLiteral("\u2014 Rewrote"))) << shown.toStdString();
            } else {
                EXPECT_EQ(shown, label->text());
            }
        }
    }
}

// A title saved empty keeps its line, in the row and on the version's card.
TEST_F(VersionsTest, AnEmptyTitleKeepsItsLine) {
    fake.updatePrompt(account.userId, promptId, {{"title", ""}, {"prompt", "Fourth"}});
    cacheServicePrompt();
    QWidget window;
    auto* view = showHistory(window, promptId, 4, {900, 800});
    ASSERT_NE(view, nullptr);
    const qint64 latest = view->model().versions().first().id;
    view->model().select(latest);
    ASSERT_TRUE(waitUntil([&] { return view->model().preview().version != nullptr; }));
    ASSERT_EQ(view->model().preview().snapshot.title, QString());
    QApplication::processEvents();
    auto* title = view->preview().findChild<QLabel*>(QStringLiteral("versionTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_GE(title->height(), QFontMetrics(title->font()).height());
    app::VersionRowCard* card = view->timeline().card(latest);
    ASSERT_NE(card, nullptr);
    auto* rowTitle = card->findChild<theme::ElidedLabel*>();
    ASSERT_NE(rowTitle, nullptr);
    EXPECT_EQ(rowTitle->text(), QString());
    EXPECT_GE(rowTitle->height(), QFontMetrics(rowTitle->font()).height());
}

// "Compare with:" names each version by its title: a very long title is shortened with "…" in its
// item, so the menu stays narrower than a 1024 px screen, and choosing it still compares with it.
TEST_F(VersionsTest, TheCompareMenuShortensALongVersionTitle) {
    fake.updatePrompt(account.userId, promptId, {{"title", QStringLiteral("Lorem ipsum ").repeated(60)}});
    cacheServicePrompt();
    QWidget window;
    auto* view = showHistory(window, promptId, 4);
    ASSERT_NE(view, nullptr);
    const qint64 oldest = view->model().versions().last().id;
    view->model().select(oldest);
    ASSERT_TRUE(waitUntil([&] { return view->model().preview().version != nullptr; }));
    QApplication::processEvents();
    QMenu* menu = view->preview().findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->parentWidget(), Qt::LeftButton); // the "Compare with:" button
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* longest = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("v4")))
            longest = action;
    }
    ASSERT_NE(longest, nullptr);
    EXPECT_TRUE(longest->text().endsWith(QStringLiteral("\u2026"))) << longest->text().toStdString();
    EXPECT_LT(menu->sizeHint().width(), 1024 / 2);
    longest->trigger();
    menu->hide();
    EXPECT_EQ(view->model().compareLabel(), QStringLiteral("v4"));
}

TEST(DiffRowsComputation, LargePairsArriveFromAWorkerOnce) {
    QStringList oldLines;
    for (int k = 0; k < 2000; ++k)
        oldLines.append(QString::number(k));
    QStringList newLines = oldLines;
    newLines[1000] = "changed";
    app::DiffRowsComputation computation;
    QSignalSpy rows(&computation, &app::DiffRowsComputation::rowsChanged);
    computation.setTexts(oldLines.join('\n'), newLines.join('\n'));
    EXPECT_TRUE(computation.isComputing());
    ASSERT_TRUE(rows.wait(10'000));
    EXPECT_EQ(computation.rows().size(), 2000);
    EXPECT_EQ(computation.rows()[1000].kind, core::DiffRowData::Kind::changed);
    computation.setTexts(oldLines.join('\n'), newLines.join('\n'));
    EXPECT_FALSE(computation.isComputing());
    EXPECT_EQ(rows.size(), 1);
}
