#include "app/common/WindowPlacement.h"
#include "app/common/AppWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

using cadrel::app::AppWindows;
using cadrel::app::WindowPlacement::placed;

// A new window lies over the window it came from and wholly inside the usable screen area.
TEST(WindowPlacement, CentresOverTheAnchorAndStaysOnItsScreen) {
    const QRect screen(0, 0, 1440, 900);
    const struct {
        const char* name;
        QSize frame;
        QRect anchor;
        QRect expected;
    } cases[] = {
        {"centred over the main window", {600, 400}, {100, 100, 1000, 700}, {300, 250, 600, 400}},
        {"main window at the left edge", {800, 600}, {-300, 100, 600, 600}, {0, 100, 800, 600}},
        {"main window low on the screen", {900, 750}, {200, 500, 1100, 720}, {300, 150, 900, 750}},
        {"taller than the screen: shrunk to it", {900, 1000}, {0, 0, 1440, 900}, {270, 0, 900, 900}},
        {"anchor on no screen at all", {400, 300}, {3000, 2000, 800, 600}, {1040, 600, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect result = placed(c.frame, c.anchor, screen);
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(screen.contains(result));
    }
}

// The usable area need not start at the origin (a panel on top, a second screen on the right).
TEST(WindowPlacement, KeepsToAnAreaAwayFromTheOrigin) {
    const QRect screen(1440, 32, 1024, 736);
    const QRect result = placed({900, 720}, {1500, 40, 1000, 700}, screen);
    EXPECT_TRUE(screen.contains(result));
    EXPECT_EQ(result.size(), QSize(900, 720));
}

// A new window goes over the window marked as the main one, whatever its name, when the active
// window (a tool window here) is none to place by.
TEST(WindowPlacement, PlacesOverTheWindowMarkedMain) {
    QWidget main;
    AppWindows::mark(&main, AppWindows::mainWindowId);
    main.setGeometry(10, 20, 400, 300);
    main.show();
    QWidget tool(nullptr, Qt::Tool);
    tool.setGeometry(500, 300, 100, 100);
    tool.show();
    QApplication::processEvents();
    ASSERT_NE(QApplication::activeWindow(), &main);
    ASSERT_EQ(AppWindows::visibleMainWindow(), &main);

    QWidget placedWindow;
    placedWindow.resize(200, 100);
    cadrel::app::WindowPlacement::placeOverMainWindow(&placedWindow);
    const QRect available = main.screen()->availableGeometry();
    const QSize decorations = main.frameGeometry().size() - main.size();
    EXPECT_EQ(placedWindow.pos(),
              placed(QSize(200, 100) + decorations, main.frameGeometry(), available).topLeft());
    EXPECT_NE(placedWindow.pos(), placed({200, 100}, available, available).topLeft())
        << "not merely centred on the screen";
}
