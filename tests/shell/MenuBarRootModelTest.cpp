/*
 * Tests the tray window as a pair: the model supplies status, recent prompts and actions, and the
 * view draws them. Most cases build a fixture that wires the model to real services over a fake
 * service, then sign in and pull before reading prompts, since recents come from the pulled
 * library. Behaviour cases assert on the model, settings, clipboard or recorded events. Layout
 * cases read widget geometry, and colour cases grab the painted window and measure its pixels,
 * which is why both first let the window finish rebuilding.
 */
#include "app/shell/MenuBarRootModel.h"
#include "app/common/AppNotifications.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/settings/AppSettings.h"
#include "app/shell/MenuBarRootView.h"
#include "app/shell/StatusDot.h"
#include "app/shell/WindowCoordinator.h"
#include "core/api/AuthService.h"
#include "core/api/NotificationCenter.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/theme/Contrast.h"
#include "theme/BrandLogo.h"
#include "theme/Hairline.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;

namespace {

// Member order matters: the services are built from the shell and the model from the services, so
// each must be declared after what it uses. Destruction runs the other way, and the model goes
// first.
struct TrayFixture {
    ShellFixture shell;
    std::unique_ptr<RootServices> services = shell.makeServices();
    MenuBarRootModel model{services->menuBarServices({}, {})};
};

} // namespace

TEST(MenuBarRootModel, StatusFollowsTheSessionAndTheLibrary) {
    TrayFixture f;
    MenuBarRootView view(&f.model);
    view.show();
    // Nothing has run the session check yet, so both model and label still show the starting
    // state. The bootstrap below is what moves the status on.
    EXPECT_EQ(f.model.statusText(), QString::fromUtf8("Connecting\u2026"));
    EXPECT_EQ(view.statusLabel()->text(), QString::fromUtf8("Connecting\u2026"));
    // The header carries the logo, and the status its painted green dot rather than a text glyph.
    EXPECT_NE(view.findChild<cadrel::theme::BrandLogo*>(), nullptr);
    auto* dot = view.findChild<StatusDot*>();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->color(), cadrel::theme::MacDesignTokens::green());
    EXPECT_TRUE(dot->isVisible());
    // Blocks in an event loop until the session check finishes. No one has signed in, so it
    // settles on the signed-out status with no recents.
    QCoro::waitFor(f.services->auth()->bootstrap());
    EXPECT_EQ(f.model.statusText(), "Not signed in");
    EXPECT_TRUE(f.model.recentPrompts().isEmpty());

    // Two prompts reach the service but one is archived, so the count and the recents below must
    // both come to one.
    f.shell.service.addPrompt(f.shell.userId, QJsonObject{{"title", "Kept"}, {"prompt", "a"}});
    f.shell.service.addPrompt(f.shell.userId,
                              QJsonObject{{"title", "Archived"}, {"prompt", "b"}, {"archived", true}});
    f.shell.signIn(*f.services);
    QCoro::waitFor(f.services->sync()->pullDeltas());
    EXPECT_EQ(f.model.statusText(), QString::fromUtf8("Listening \u00B7 1 prompts synced"));
    // The model is read straight after the pull, while the label is polled, so the view may catch
    // up a little later than the model.
    ASSERT_TRUE(waitUntil(
        [&] { return view.statusLabel()->text().endsWith(QString::fromUtf8("1 prompts synced")); }));
    ASSERT_EQ(f.model.recentPrompts().size(), 1);
    EXPECT_EQ(f.model.recentPrompts().first().title, "Kept");
    EXPECT_EQ(f.model.quickPanelHint(), "Ctrl+Shift+Space");

    // The prompt is still in the library; the setting alone empties the list.
    f.services->appSettings()->setShowRecentsOnEmpty(false);
    EXPECT_TRUE(f.model.recentPrompts().isEmpty());
}

// The rules between the menu's groups are hairlines, not lines in the text colour, in light and dark.
// (The highlighted row is a band of many rows, not a rule.)
TEST(MenuBarRootModel, TheDividersAreHairlinesInBothAppearances) {
    TrayFixture f;
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        MenuBarRootView view(&f.model);
        view.setPalette(cadrel::theme::SystemColors::palette(appearance));
        view.show();
        QApplication::processEvents();
        // The list holds image row numbers, which the loop below groups into runs of consecutive
        // rows.
        const QList<int> rows = cadrel::test::hardRules(view.grab().toImage());
        QList<int> thin;
        // The loop has no step of its own: each pass finds where the run starting at i ends, then
        // jumps there. With rows 10, 11, 40, 41, 42, 43 the first run is 10 to 11 and is kept as
        // thin, and the second is four rows long and is dropped as a band.
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype end = i + 1;
            while (end < rows.size() && rows.at(end) == rows.at(end - 1) + 1)
                ++end;
            if (end - i <= 2)
                thin += rows.mid(i, end - i);
            i = end;
        }
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the offending rows.
        EXPECT_EQ(thin, QList<int>{});
    }
}

// The dividers stand between the window's groups, never over a row, each time the window opens
// rebuilt for what changed while it was closed: with the library empty (no recent prompts), with
// recents, and with them turned off again, light and dark.
TEST(MenuBarRootModel, DividersStandOnlyBetweenGroups) {
    // Each appearance gets its own fixture because a pass signs in, adds a prompt and turns a
    // setting off. A shared one would start the dark pass signed in with recents off.
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        TrayFixture f;
        MenuBarRootView view(&f.model);
        view.setPalette(cadrel::theme::SystemColors::palette(appearance));
        // Opened as the tray icon opens it; what a row shows is checked once the rebuild has settled.
        const auto openAndCheck = [&](const char* when, bool withRecents) {
            SCOPED_TRACE(when);
            // The contents may have changed while the window was hidden, so it is fitted to them
            // before it is shown.
            view.adjustSize();
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            for (int i = 0; i < 3; ++i) {
                // Widgets released with deleteLater stay children of the view until their deferred
                // delete is delivered, and processEvents alone does not promise that. Sending
                // those events explicitly keeps old rows out of the searches below; it is repeated
                // because handling one batch can post another.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QApplication::processEvents();
            }
            bool recents = false;
            for (const QLabel* label : view.findChildren<QLabel*>())
                recents = recents || (label->isVisible() && label->text() == "RECENT PROMPTS");
            EXPECT_EQ(recents, withRecents);
            int dividers = 0;
            for (const cadrel::theme::Hairline* line : view.findChildren<cadrel::theme::Hairline*>()) {
                if (!line->isVisible())
                    continue;
                ++dividers;
                // Mapped into the view's coordinates so it can be compared with the geometry of
                // the view's direct children, which is already relative to the view.
                const QRect at(line->mapTo(&view, QPoint()), line->size());
                // Dividers among the direct children are skipped, since each would otherwise
                // intersect itself.
                for (const QWidget* row : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (!row->isVisible() || qobject_cast<const cadrel::theme::Hairline*>(row))
                        continue;
                    EXPECT_FALSE(row->geometry().intersects(at))
                        << "a divider at y " << at.y() << " over "
                        << (row->objectName().isEmpty() ? row->metaObject()->className()
                                                         : row->objectName().toStdString())
                        << " (" << row->y() << "-" << row->geometry().bottom() << ")";
                }
            }
            // Below the header, around the recents, around the appearance picker.
            EXPECT_EQ(dividers, withRecents ? 4 : 3);
            // Hidden again so that the next call is a true reopening and the changes between calls
            // happen while the window is closed.
            view.hide();
        };
        openAndCheck("not signed in", false);
        f.shell.signIn(*f.services);
        QCoro::waitFor(f.services->sync()->pullDeltas());
        ASSERT_TRUE(f.model.recentPrompts().isEmpty());
        openAndCheck("an empty library", false);
        // Nothing changed since the last opening, so this catches dividers left over or added
        // twice by a rebuild.
        openAndCheck("an empty library, again", false);
        f.shell.service.addPrompt(f.shell.userId, QJsonObject{{"title", "Kept"}, {"prompt", "a"}});
        QCoro::waitFor(f.services->sync()->pullDeltas());
        ASSERT_EQ(f.model.recentPrompts().size(), 1);
        openAndCheck("with recents", true);
        f.services->appSettings()->setShowRecentsOnEmpty(false);
        openAndCheck("recents turned off", false);
    }
}

TEST(MenuBarRootModel, ClickCopiesAndRecordsTheUseAltClickOpensTheWindow) {
    TrayFixture f;
    f.shell.service.addPrompt(f.shell.userId,
                              QJsonObject{{"title", "Greeting"}, {"prompt", "Hello {{name}}"}});
    f.shell.signIn(*f.services);
    QCoro::waitFor(f.services->sync()->pullDeltas());
    const qint64 id = f.model.recentPrompts().first().id;
    cadrel::core::LibraryStore* store = f.services->libraryStore();

    // Records the id of each open request, so one comparison checks both that the window was asked
    // for once and for which prompt.
    QList<std::optional<qint64>> opened;
    f.services->windowCoordinator()->setOpenWindowAction(
        [&](const QString&, std::optional<qint64> value) { opened << value; });
    QGuiApplication::clipboard()->setText("before");
    // The opening click goes first, while the prompt is still unused. After a copy, the clipboard
    // and last-used checks could not show that opening leaves both alone.
    f.model.openOrCopy(id, true);
    EXPECT_EQ(opened, QList<std::optional<qint64>>{id});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_FALSE(store->prompt(id)->lastUsedAt().has_value());

    f.model.openOrCopy(id, false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello {{name}}"); // placeholders unfilled
    EXPECT_TRUE(store->prompt(id)->lastUsedAt().has_value());
}

TEST(MenuBarRootModel, RowsReachThePanelTheLibraryAndTheSettings) {
    TrayFixture f;
    QuickPanelController* panel = f.services->quickPanel();
    // The same call toggles the panel: the first shows it and the second hides it.
    f.model.openSpotlight();
    EXPECT_TRUE(panel->isVisible());
    f.model.openSpotlight();
    EXPECT_FALSE(panel->isVisible());

    // Window requests and notifications go into one list, so the comparison also fixes their
    // order: the main window is opened before the new prompt is requested.
    QStringList events;
    f.services->windowCoordinator()->setOpenWindowAction(
        [&](const QString& identifier, std::optional<qint64>) { events << "open:" + identifier; });
    // Context object for the connection. The notification centre outlives the test, and destroying
    // the observer, declared after the list, disconnects the lambda before the list it writes to
    // is gone.
    QObject observer;
    QObject::connect(&cadrel::core::NotificationCenter::instance(), &cadrel::core::NotificationCenter::posted,
                     &observer, [&](const QString& name) { events << name; });
    f.model.newPrompt();
    EXPECT_EQ(events,
              QStringList({"open:main",
                           QString(AppNotifications::name(AppNotification::quickPanelRequestNewPrompt))}));

    f.model.setAppearanceMode(AppearanceMode::dark);
    EXPECT_EQ(f.services->appSettings()->appearanceMode(), AppearanceMode::dark);
    EXPECT_EQ(f.model.appearanceMode(), AppearanceMode::dark);
}

namespace {

// The tray window shown and settled: what its last rebuild left, nothing of the one before.
void showSettled(MenuBarRootView& view) {
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The ancestor must be a real ancestor of the widget, as mapTo requires.
QRect inside(const QWidget* widget, const QWidget* ancestor) {
    return {widget->mapTo(ancestor, QPoint()), widget->size()};
}

// The colour of a mark as painted in `area`: the pixel that stands out most from the ground.
QColor markIn(const QImage& image, const QRect& area) {
    const QColor ground(cadrel::test::groundOf(cadrel::test::colourCounts(image, area)));
    // Starting from the ground means a pixel must beat it to count. If none does, the ground
    // itself is returned, and a caller expecting a lighter mark fails.
    QColor mark = ground;
    // Clipped to the image so no pixel outside it is read; an empty overlap skips both loops.
    const QRect within = area & image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (cadrel::test::contrast(image.pixelColor(x, y), ground) > cadrel::test::contrast(mark, ground))
                mark = image.pixelColor(x, y);
    return mark;
}

} // namespace

// The header: the logo at 28 beside a stack of the name (13, semibold) over the status line (a
// 6-point green dot and the status in a smaller type), padded 12 at the sides, 8 above, 6 below.
TEST(MenuBarRootModel, TheHeaderStacksTheNameOverTheStatusBesideTheLogo) {
    TrayFixture f;
    MenuBarRootView view(&f.model);
    showSettled(view);
    auto* logo = view.findChild<cadrel::theme::BrandLogo*>();
    ASSERT_NE(logo, nullptr);
    QWidget* header = logo->parentWidget();
    QLabel* title = nullptr;
    for (QLabel* label : header->findChildren<QLabel*>())
        if (label->text() == "Cadrel")
            title = label;
    ASSERT_NE(title, nullptr);
    QLabel* status = view.statusLabel();
    auto* dot = header->findChild<StatusDot*>();
    ASSERT_NE(dot, nullptr);

    EXPECT_EQ(logo->size(), QSize(28, 28));
    const QRect logoAt = inside(logo, header), titleAt = inside(title, header);
    const QRect statusAt = inside(status, header), dotAt = inside(dot, header);
    EXPECT_EQ(logoAt.left(), 12);
    EXPECT_GE(logoAt.top(), 8);
    // A QRect's bottom is its last row, hence the extra 1. In a header 44 high, a logo at 8 ends
    // on row 35, leaving 44 - 1 - 35 = 8 rows below.
    EXPECT_GE(header->height() - 1 - logoAt.bottom(), 6);
    EXPECT_EQ(std::min(titleAt.top(), logoAt.top()), 8) << "8 above the taller of the two";
    // The right edge is inclusive too: a logo at 12 and 28 wide ends on column 39, so the name
    // must start at 50.
    EXPECT_EQ(titleAt.left() - logoAt.right() - 1, 10);
    EXPECT_EQ(dotAt.left(), titleAt.left()) << "the status line under the name";
    // Lets the two label boxes overlap by up to two rows: if the name ends on row 23, the status
    // may start at 22.
    EXPECT_GT(statusAt.top(), titleAt.bottom() - 2);
    EXPECT_GT(statusAt.left(), dotAt.right());
    EXPECT_EQ(dot->size(), QSize(6, 6));
    EXPECT_EQ(title->font().pixelSize(), 13);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    // Pixel sizes are whole numbers, so this accepts 11 or 12.
    EXPECT_NEAR(status->font().pixelSize(), 11.5, 0.5);
    EXPECT_FALSE(status->wordWrap());
}

// Every mark of the window reads on its ground in light and dark: the highlighted row's turns light
// with its title on the blue, and each appearance option's is drawn as its label is, the sun of
// "Light" too, which the dark icon theme draws dark.
TEST(MenuBarRootModel, MarksReadOnTheirGroundInBothAppearances) {
    TrayFixture f;
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        MenuBarRootView view(&f.model);
        view.setPalette(cadrel::theme::SystemColors::palette(appearance));
        showSettled(view);
        const QImage image = view.grab().toImage();

        auto* highlighted = view.findChild<QPushButton*>("Open Quick Panel");
        ASSERT_NE(highlighted, nullptr);
        QWidget* glyph = highlighted->layout()->itemAt(0)->widget();
        ASSERT_NE(glyph, nullptr);
        const QRect glyphAt = inside(glyph, &view);
        // Taken from the glyph's own area, so the mark is judged against the highlight behind it
        // and not the window's background.
        const QColor blue(cadrel::test::groundOf(cadrel::test::colourCounts(image, glyphAt)));
        const QColor mark = markIn(image, glyphAt);
        EXPECT_GT(cadrel::test::luminance(mark), cadrel::test::luminance(blue)) << "light on the blue";
        EXPECT_GE(cadrel::test::contrast(mark, blue), 3.0);

        for (const char* name : {"Follow system", "Light", "Dark"}) {
            SCOPED_TRACE(name);
            QPushButton* option = nullptr;
            for (QPushButton* button : view.findChildren<QPushButton*>())
                if (button->text() == name)
                    option = button;
            ASSERT_NE(option, nullptr);
            // The icon is rendered on its own, so its ink can be picked by opacity without the
            // label's text in the way.
            const QImage drawn = option->icon().pixmap(option->iconSize()).toImage();
            ASSERT_FALSE(drawn.isNull());
            QColor ink;
            // Keeps the first of the most opaque pixels. An invalid QColor reports full alpha, so
            // without the validity test no pixel could ever replace the starting value.
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (drawn.pixelColor(x, y).alpha() > ink.alpha() || !ink.isValid())
                        ink = drawn.pixelColor(x, y);
            const QRect optionAt = inside(option, &view);
            // The ground comes from the painted window, 8 pixels in from the option's left edge at
            // mid-height.
            const QColor ground = image.pixelColor(optionAt.left() + 8, optionAt.center().y());
            // Even the strongest ink may be partly transparent, so it is blended over the ground
            // first to measure the colour as seen.
            const QColor seen = cadrel::test::over(ink, ground);
            EXPECT_GE(cadrel::test::contrast(seen, ground), 3.0)
                << seen.name().toStdString() << " on " << ground.name().toStdString();
        }
    }
}
