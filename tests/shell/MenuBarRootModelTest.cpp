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
#include <QSignalSpy>
#include <QTest>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;

namespace {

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
    EXPECT_EQ(f.model.statusText(), QString::fromUtf8("Connecting\u2026"));
    EXPECT_EQ(view.statusLabel()->text(), QString::fromUtf8("Connecting\u2026"));
    // The header carries the logo, and the status its painted green dot rather than a text glyph.
    EXPECT_NE(view.findChild<cadrel::theme::BrandLogo*>(), nullptr);
    auto* dot = view.findChild<StatusDot*>();
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->color(), cadrel::theme::MacDesignTokens::green());
    EXPECT_TRUE(dot->isVisible());
    QCoro::waitFor(f.services->auth()->bootstrap());
    EXPECT_EQ(f.model.statusText(), "Not signed in");
    EXPECT_TRUE(f.model.recentPrompts().isEmpty());

    f.shell.service.addPrompt(f.shell.userId, QJsonObject{{"title", "Kept"}, {"prompt", "a"}});
    f.shell.service.addPrompt(f.shell.userId,
                              QJsonObject{{"title", "Archived"}, {"prompt", "b"}, {"archived", true}});
    f.shell.signIn(*f.services);
    QCoro::waitFor(f.services->sync()->pullDeltas());
    EXPECT_EQ(f.model.statusText(), QString::fromUtf8("Listening \u00B7 1 prompts synced"));
    ASSERT_TRUE(waitUntil(
        [&] { return view.statusLabel()->text().endsWith(QString::fromUtf8("1 prompts synced")); }));
    ASSERT_EQ(f.model.recentPrompts().size(), 1);
    EXPECT_EQ(f.model.recentPrompts().first().title, "Kept");
    EXPECT_EQ(f.model.quickPanelHint(), "Ctrl+Shift+Space");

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
        const QList<int> rows = cadrel::test::hardRules(view.grab().toImage());
        QList<int> thin;
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype end = i + 1;
            while (end < rows.size() && rows.at(end) == rows.at(end - 1) + 1)
                ++end;
            if (end - i <= 2)
                thin += rows.mid(i, end - i);
            i = end;
        }
        EXPECT_EQ(thin, QList<int>{});
    }
}

// The dividers stand between the window's groups, never over a row, each time the window opens
// rebuilt for what changed while it was closed: with the library empty (no recent prompts), with
// recents, and with them turned off again, light and dark.
TEST(MenuBarRootModel, DividersStandOnlyBetweenGroups) {
    for (const auto appearance : {cadrel::theme::Appearance::light, cadrel::theme::Appearance::dark}) {
        SCOPED_TRACE(appearance == cadrel::theme::Appearance::dark ? "dark" : "light");
        TrayFixture f;
        MenuBarRootView view(&f.model);
        view.setPalette(cadrel::theme::SystemColors::palette(appearance));
        // Opened as the tray icon opens it; what a row shows is checked once the rebuild has settled.
        const auto openAndCheck = [&](const char* when, bool withRecents) {
            SCOPED_TRACE(when);
            view.adjustSize();
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            for (int i = 0; i < 3; ++i) {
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
                const QRect at(line->mapTo(&view, QPoint()), line->size());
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
            view.hide();
        };
        openAndCheck("not signed in", false);
        f.shell.signIn(*f.services);
        QCoro::waitFor(f.services->sync()->pullDeltas());
        ASSERT_TRUE(f.model.recentPrompts().isEmpty());
        openAndCheck("an empty library", false);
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

    QList<std::optional<qint64>> opened;
    f.services->windowCoordinator()->setOpenWindowAction(
        [&](const QString&, std::optional<qint64> value) { opened << value; });
    QGuiApplication::clipboard()->setText("before");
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
    f.model.openSpotlight();
    EXPECT_TRUE(panel->isVisible());
    f.model.openSpotlight();
    EXPECT_FALSE(panel->isVisible());

    QStringList events;
    f.services->windowCoordinator()->setOpenWindowAction(
        [&](const QString& identifier, std::optional<qint64>) { events << "open:" + identifier; });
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
