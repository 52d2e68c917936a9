/*
 * Drives the share sheet as a user would, with keys, clicks and closing the window, from the
 * host's shared items to the request being completed or cancelled. SheetFixture puts scripted
 * items into a host context, lets a ShareViewController build the sheet and saves through the fake
 * service. The tests then read the widgets by object name, the context's signals and the prompts
 * the service stored. Others use SharedTextView alone to show that cutting a long text into
 * display blocks never changes what is selected or copied. Tests that replace the application's
 * palette put the former one back at the end.
 */
#include "share-extension/ShareSheetView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/api/BundleInfo.h"
#include "share-extension/ShareAppearance.h"
#include "share-extension/ShareExtensionContext.h"
#include "share-extension/ShareSheetModel.h"
#include "share-extension/ShareViewController.h"
#include "share-extension/SharedTextReader.h"
#include "share-extension/SharedTextView.h"
#include "tests/share/ScriptedItemProvider.h"
#include "tests/share/ShareServiceFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/LongTextProbe.h"
#include "tests/theme/Contrast.h"
#include "tests/theme/FakeColorSchemeSource.h"
#include "theme/BrandLogo.h"
#include "theme/SystemColors.h"
#include "theme/ThemeController.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace cadrel;
using namespace cadrel::app;
using cadrel::test::FakeService;
using cadrel::test::ScriptedItemProvider;
using namespace std::chrono_literals;

namespace {

// The controller with its sheet on screen, over a host context whose items the test scripts.
struct SheetFixture : test::ShareServiceFixture {
    // Members are destroyed in reverse order, so the controller goes before the context it was
    // given, and both go before the service and network of the base fixture.
    ShareExtensionContext context;
    std::unique_ptr<ShareViewController> controller;
    QSignalSpy completed{&context, &ShareExtensionContext::requestCompleted};
    QSignalSpy cancelled{&context, &ShareExtensionContext::requestCancelled};

    // Must run before find(), save() or saveLabel(), which all go through the controller made
    // here. The items are added first so that the controller finds them in the context when it
    // loads the sheet.
    ShareSheetView* open(QList<ScriptedItemProvider::Script> items) {
        for (ScriptedItemProvider::Script& item : items)
            context.addInputItem(new ScriptedItemProvider(std::move(item)));
        controller = std::make_unique<ShareViewController>(context, services());
        ShareSheetView* sheet = controller->loadView();
        sheet->show();
        return sheet;
    }
    // Looks up a widget of the given type by object name below the sheet, and gives null when
    // there is none. The names are thus part of what these tests rely on: renaming a widget breaks
    // them.
    template <class T> T* find(const char* name) const { return controller->view()->findChild<T*>(name); }
    QPushButton* save() const { return find<QPushButton>("save"); }
    // The words on the button are in a QLabel inside it, so the button's own text() is not what
    // the user reads.
    QString saveLabel() const { return save()->findChild<QLabel*>()->text(); }
};

} // namespace

TEST(ShareSheetView, OpensAtOnceAndShowsTheTextWhenItArrives) {
    SheetFixture f;
    // The delay of 100 ms leaves time to look at the sheet before its text arrives; without it the
    // check that Save is still off could come too late.
    ShareSheetView* sheet = f.open({{.delivers = "shared text", .delay = 100ms}});
    EXPECT_EQ(sheet->size(), QSize(460, 320));
    // Equal minimum and maximum sizes mean that the user cannot resize the sheet.
    EXPECT_EQ(sheet->minimumSize(), sheet->maximumSize());
    EXPECT_EQ(sheet->windowTitle(), "Save to Cadrel");
    EXPECT_EQ(f.find<QLineEdit>("title")->text(), "Saved from share");
    EXPECT_EQ(f.find<QLineEdit>("title")->placeholderText(), "Title");
    // While the text is on its way the sheet is up and Save is off.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(f.save()->isEnabled());
    // Save turning on is the sign that the text has arrived. The wait ends as soon as that
    // happens, and the ten seconds are only the limit for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.save()->isEnabled(); }, 10'000));
    auto* text = f.find<SharedTextView>("text");
    EXPECT_EQ(text->text(), "shared text");
    // Read-only: keys typed into the box change nothing.
    QTest::keyClicks(text, "typed");
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->text(), "shared text");
    EXPECT_LE(text->height(), 160);
    EXPECT_FALSE(f.find<QLabel>("error")->isVisible());
    EXPECT_EQ(f.saveLabel(), "Save");
}

// Without text only Cancel remains, and the sheet says why.
TEST(ShareSheetView, WithoutTextOnlyCancelRemainsAndTheSheetSaysWhy) {
    struct Case {
        QList<ScriptedItemProvider::Script> items;
        QString notice;
    };
    // Two messages are told apart. Items that offer no plain text, or offer it and deliver
    // nothing, give notTextMessage; an empty string and a request without items give
    // noTextMessage.
    const QList<Case> cases{
        {{{.offersPlainText = false, .delivers = "x"}, {.delivers = std::nullopt}},
         SharedTextReader::notTextMessage},
        {{{.delivers = ""}}, SharedTextReader::noTextMessage},
        {{}, SharedTextReader::noTextMessage},
    };
    for (const Case& c : cases) {
        SheetFixture f;
        f.open(c.items);
        QLabel* notice = f.find<QLabel>("notice");
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 10'000)) << c.notice.toStdString();
        EXPECT_EQ(notice->text(), c.notice);
        // Changing the title makes the sheet look at its state again, and Save must still stay off
        // because a title alone is nothing to share.
        f.find<QLineEdit>("title")->setText("typed anyway");
        EXPECT_FALSE(f.save()->isEnabled());
        EXPECT_TRUE(f.find<QPushButton>("cancel")->isEnabled());
        EXPECT_FALSE(f.find<QLabel>("error")->isVisible());
    }
}

// The sheet carries the one brand mark and is drawn in the appearance the application is set to.
TEST(ShareSheetView, WearsTheBrandMarkAndTheApplicationsAppearance) {
    SheetFixture f;
    ShareSheetView* sheet = f.open({{.delivers = "hello"}});
    EXPECT_EQ(sheet->windowIcon().pixmap(48).toImage(), theme::BrandLogo::pixmap(48).toImage());

    // The palette belongs to the whole application, so the one found here is kept and put back for
    // the tests that follow.
    const QPalette original = QApplication::palette();
    QTemporaryDir dir;
    UserDefaults preferences(dir.filePath("preferences.json"));
    auto* desktop = new test::FakeColorSchemeSource;
    // The desktop is fixed to light, which settles the expected result for "system" and for a
    // missing setting: both follow the desktop and give light, whatever the machine running the
    // test uses.
    desktop->set(theme::ColorScheme::light);
    theme::ThemeController controller(desktop);
    struct Case {
        std::optional<QString> stored;
        theme::Appearance appearance;
    };
    for (const Case& c : QList<Case>{{"dark", theme::Appearance::dark},
                                     {"light", theme::Appearance::light},
                                     {"system", theme::Appearance::light},
                                     {std::nullopt, theme::Appearance::light}}) {
        if (c.stored)
            preferences.setString(SettingsKeys::appearanceMode, *c.stored);
        else
            preferences.remove(SettingsKeys::appearanceMode);
        ShareAppearance::apply(preferences, controller);
        // Widgets learn of a new palette through events, so these are delivered before the sheet's
        // appearance is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(theme::appearanceOf(sheet), c.appearance) << c.stored.value_or("(none)").toStdString();
    }
    QApplication::setPalette(original);
}

TEST(ShareSheetView, SaveShowsProgressThenCompletesTheRequest) {
    SheetFixture f;
    f.open({{.delivers = "hello"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.save()->isEnabled(); }, 10'000));
    QLineEdit* title = f.find<QLineEdit>("title");
    // With the default title selected, the typed keys replace it. Otherwise they would be added to
    // "Saved from share" and the stored title would differ.
    title->selectAll();
    QTest::keyClicks(title, "Typed title");
    // The answer is held back for 300 ms so that the saving state can be seen. It also keeps
    // completion from happening before wait() starts, which counts only signals that arrive while
    // it is waiting.
    f.service.delayNext(1, 300ms);
    QTest::keyClick(title, Qt::Key_Return); // Save is the default button
    EXPECT_EQ(f.saveLabel(), "Saving…");
    EXPECT_FALSE(f.save()->isEnabled());
    ASSERT_TRUE(f.completed.wait(10'000));
    EXPECT_EQ(f.cancelled.size(), 0);
    // The stored title proves that what was typed in the field reached the model and the service,
    // not merely that some request was completed.
    const QJsonArray prompts = f.service.prompts(f.account.userId);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0)["title"], "Typed title");
}

TEST(ShareSheetView, AFailedSaveShowsTheMessageAndSaveComesBack) {
    SheetFixture f;
    f.open({{.delivers = "hello"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.save()->isEnabled(); }, 10'000));
    // The message carries markup on purpose. The label must show the tags as characters, so both
    // its text and its plain text format are checked: with automatic detection the same string
    // could be drawn in bold.
    f.service.failNext(1, 503, R"({"error":"Service <b>down</b>"})");
    QTest::mouseClick(f.save(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.find<QLabel>("error")->isVisible(); }, 10'000));
    QLabel* error = f.find<QLabel>("error");
    EXPECT_EQ(error->text(), "Service <b>down</b>");
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(f.saveLabel(), "Save");
    EXPECT_TRUE(f.save()->isEnabled());
    // A failure leaves the host's request open, so the user can try again or cancel.
    EXPECT_EQ(f.completed.size(), 0);
}

TEST(ShareSheetView, CancelEscapeAndClosingCancelTheRequestWithoutSending) {
    // Way 0 clicks Cancel, 1 presses Escape and 2 closes the window. Each gets a fixture of its
    // own, because cancelling ends the host's request.
    for (int way = 0; way < 3; ++way) {
        SheetFixture f;
        ShareSheetView* sheet = f.open({{.delivers = "hello"}});
        // Waiting for Save first means the text is ready to go, so the absence of requests below
        // is due to cancelling and not to missing text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.save()->isEnabled(); }, 10'000));
        if (way == 0)
            QTest::mouseClick(f.find<QPushButton>("cancel"), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            sheet->close();
        // Exactly one signal: a way out that both cancels and closes the window must not report to
        // the host twice.
        ASSERT_EQ(f.cancelled.size(), 1) << way;
        EXPECT_EQ(f.cancelled.at(0).at(0).toInt(), ShareExtensionContext::cancelledCode);
        EXPECT_EQ(f.completed.size(), 0);
        EXPECT_EQ(f.service.requestCount(), 0);
    }
}

// Outside text as it comes: a megabyte on one line (base64, say) is shown at once, scrolled to its
// end, selected with the keys and the mouse, copied and saved exactly as shared; only what comes
// into view is laid out.
TEST(ShareSheetView, AOneLineMegabyteIsShownScrolledCopiedAndSavedExactly) {
    // The accented letter and the emoji come last, where a lost or split character at the end
    // would show. The emoji takes two UTF-16 units, which must stay together through display,
    // clipboard and JSON.
    const QString shared = test::unbrokenText(1024 * 1024) + QString::fromUtf8("\u00e9\U0001F600");
    SheetFixture f;
    f.open({{.delivers = shared}});
    auto* text = f.find<SharedTextView>("text");
    test::PaintProbe* probe = test::PaintProbe::of(text);
    ASSERT_TRUE(probe->settles([] {}, 60'000, [&] { return f.save()->isEnabled(); }));
    EXPECT_EQ(text->text(), shared);
    QScrollBar* bar = text->verticalScrollBar();
    // At the end once the last blocks have their heights.
    ASSERT_TRUE(probe->settles([&] { QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier); }, 60'000,
                               [&] { return bar->value() > 0 && bar->value() == bar->maximum(); }));
    // Even after the jump to the end, fewer than a quarter of the blocks have been laid out. A
    // change that lays out everything on the way would still show the right text but fail here.
    EXPECT_LT(text->laidOutBlockCount(), text->blockCount() / 4);

    // Select all and copy must take the text from the whole content, including the blocks that
    // were never laid out.
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), shared);

    // A drag from the first character down a few rows selects the start of the text.
    ASSERT_TRUE(probe->settles([&] { QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier); }, 60'000));
    QWidget* viewport = text->viewport();
    // The press lands at the left edge of the first row, so the selection starts before the first
    // character. The move is built by hand to carry the held left button, without which it would
    // be no drag.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(1, 10));
    QMouseEvent drag(QEvent::MouseMove, QPointF(viewport->width() / 2, 60),
                     viewport->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, 60));
    const QString selected = text->selectedText();
    // The exact length depends on the font, so the test asks for more than ten characters and for
    // a true beginning of the text. A gap or an extra line end at a cut would break startsWith.
    EXPECT_GT(selected.size(), 10);
    EXPECT_TRUE(shared.startsWith(selected));

    QTest::mouseClick(f.save(), Qt::LeftButton);
    ASSERT_TRUE(f.completed.wait(60'000));
    const QJsonArray prompts = f.service.prompts(f.account.userId);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0)["prompt"].toString(), shared);
}

// The box cuts a text into blocks for display only: whatever the lines, a selection of all of it
// copies the text itself, no character added or lost at a cut.
TEST(SharedTextView, CopiesEveryTextExactlyAsGiven) {
    const QString run = test::unbrokenText(5000);
    const QString emoji = QString::fromUtf8("\U0001F469\u200D\U0001F4BB");
    // The lengths are chosen around the cuts. With blockLength letters the line end falls just
    // where a cut is due. With one letter fewer, the first emoji starts at blockLength - 1 and its
    // first surrogate pair would straddle the cut; each emoji here is five units, two pairs and a
    // joiner.
    const QList<QString> texts{
        "",
        "one line",
        "lines\nand\r\nends\n\n",
        run,
        run + "\n" + run.left(3000) + "\n",
        QString(SharedTextView::blockLength, u'a') + "\n" + run,
        QString(SharedTextView::blockLength - 1, u'a') + emoji.repeated(2000),
        QString("word ").repeated(3000),
        QString("short line\n").repeated(3000),
    };
    for (const QString& shared : texts) {
        SharedTextView view;
        view.resize(420, 160);
        view.setText(shared);
        view.show();
        // Grabbing the viewport paints it at once, so the visible blocks are laid out without
        // waiting for the window system.
        view.viewport()->grab();
        view.selectAll();
        EXPECT_EQ(view.selectedText(), shared) << shared.left(40).toStdString();
        // Scrolling to the end and painting again lays out other blocks. The copy that follows
        // must still match, which shows that the text does not depend on what has been on screen.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        view.viewport()->grab();
        // Cleared so that the text of the previous round cannot stand in for a copy that did not
        // happen.
        QApplication::clipboard()->clear();
        view.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), shared) << shared.left(40).toStdString();
    }
}

// The keys select as in any read-only text box, stepping over a cut as over nothing; the end of
// a megabyte on one line is one Shift+Ctrl+End away and copies as shared.
TEST(SharedTextView, SelectsWithTheKeysAndWordsByDoubleClick) {
    const QString run = test::unbrokenText(5000);
    const QString shared = "first line\n" + run + "\nlast";
    // "first line" and its line end take 11 characters, so the long run starts at offset 11 and
    // its first display cut comes blockLength characters later.
    const qsizetype cut = 11 + SharedTextView::blockLength;
    struct Case {
        const char* name;
        qsizetype caret;
        QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys;
        QString selected;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // Around the cut, one step back from it takes the character before it, and two steps on from
    // cut - 1 take one character from each side. If the cut were a position of its own, a key
    // press would be spent on it and the selection would be one short.
    const QList<Case> cases{
        {"characters on", 0, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, "fir"},
        {"a row down", 0, {{Qt::Key_Down, shift}}, "first line\n"},
        {"to the end", 0, {{Qt::Key_End, shiftCtrl}}, shared},
        {"back from the end", shared.size(), {{Qt::Key_Left, shift}, {Qt::Key_Left, shift}}, "st"},
        {"to the start", shared.size(), {{Qt::Key_Home, shiftCtrl}}, shared},
        {"back over a cut", cut, {{Qt::Key_Left, shift}}, shared.mid(cut - 1, 1)},
        {"on over a cut", cut - 1, {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}}, shared.mid(cut - 1, 2)},
        {"over a line end", 10, {{Qt::Key_Right, shift}}, "\n"},
    };
    for (const Case& c : cases) {
        SharedTextView view;
        view.resize(420, 160);
        view.setText(shared);
        view.show();
        view.viewport()->grab();
        // The caret starts from whichever end is nearer to hand: Home for offset 0, otherwise End
        // and then one Left for each character. For offset 10 in this text of 5016 characters that
        // is 5006 steps, which cross every cut on the way.
        QTest::keyClick(&view, c.caret == 0 ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        for (qsizetype i = c.caret == 0 ? 0 : shared.size(); i != c.caret; --i)
            QTest::keyClick(&view, Qt::Key_Left);
        // Moving without Shift must leave nothing selected; a leftover selection would start the
        // next one from the wrong place.
        ASSERT_TRUE(view.selectedText().isEmpty()) << c.name;
        for (const auto& [key, modifiers] : c.keys)
            QTest::keyClick(&view, key, modifiers);
        EXPECT_EQ(view.selectedText(), c.selected) << c.name;
    }

    const QString megabyte = test::unbrokenText(1024 * 1024);
    SharedTextView view;
    view.resize(420, 160);
    view.setText(megabyte);
    view.show();
    view.viewport()->grab();
    QTest::keyClick(&view, Qt::Key_End, shiftCtrl);
    // Painted after the jump so that the blocks at the end are laid out and counted in the check
    // below.
    view.viewport()->grab();
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), megabyte);
    EXPECT_LT(view.laidOutBlockCount(), view.blockCount() / 4);

    // The same view gets a new text, which also has to replace the old selection and layout. A
    // double click near the top left then takes "first" and stops at the space.
    view.setText("first line\n" + run + " last");
    view.viewport()->grab();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_EQ(view.selectedText(), "first");

    // At the end the box shows the run's last piece; a double click there takes the whole run,
    // across its display cuts, and copies it as it is.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    view.viewport()->grab();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(3, view.viewport()->height() / 2));
    EXPECT_EQ(view.selectedText(), run);
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), run);
}

TEST(ShareSheetView, ColoursFollowALightDarkSwitch) {
    SheetFixture f;
    f.open({{.delivers = "shared text"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.save()->isEnabled(); }, 10'000));
    QLabel* error = f.find<QLabel>("error");
    const QPalette original = QApplication::palette();
    // Going to dark and then to light makes the second round a real change, whatever the palette
    // was at the start.
    for (const theme::Appearance appearance : {theme::Appearance::dark, theme::Appearance::light}) {
        QApplication::setPalette(theme::SystemColors::palette(appearance));
        // The palette change reaches the label and the button through events, so they are
        // processed before any colour is read.
        QCoreApplication::processEvents();
        // The error, small red words, reads at 4.5:1 on the sheet.
        const QColor errorColour = error->palette().color(QPalette::WindowText);
        EXPECT_EQ(errorColour, theme::SystemColors::redText(appearance));
        EXPECT_GE(test::contrast(errorColour, error->window()->palette().color(QPalette::Window)), 4.5);
        // The button takes the accent as its own Button colour, and so follows the new palette
        // only if the sheet sets that colour again after the switch.
        EXPECT_EQ(f.save()->palette().color(QPalette::Active, QPalette::Button),
                  theme::SystemColors::palette(appearance).color(QPalette::Active, QPalette::Highlight));
        // Drawn as the application's primary buttons are: the accent itself, not a lighter shade.
        const QImage save = f.save()->grab().toImage();
        // The pixel is taken from the drawn image, since a style may shade the colour it is given.
        // Three pixels from the top it is meant to meet the button's fill, and rgb() compares the
        // plain colour values on both sides.
        EXPECT_EQ(
            save.pixelColor(save.width() / 2, 3).rgb(),
            theme::SystemColors::palette(appearance).color(QPalette::Active, QPalette::Highlight).rgb());
    }
    QApplication::setPalette(original);
}
