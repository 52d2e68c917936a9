/*
 * Checks the exact rectangle that ToastPlacement::resting returns for a host, a toast size, a
 * bottom margin and a list of control rectangles, with no window or event loop involved.
 */
#include "app/common/ToastPlacement.h"

#include <gtest/gtest.h>

using cadrel::app::ToastPlacement;

// A toast 200 x 40 in a window of 1000 x 700, 24 above the bottom unless that covers a control.
TEST(ToastPlacement, RestsAtTheBottomCentreClearOfTheControls) {
    const QRect host(0, 0, 1000, 700);
    const QSize size(200, 40);
    // x is (1000 - 200) / 2 = 400 and y is 700 - 24 - 40 = 636. A bar with its top at 650 lifts y
    // to 602, which leaves 8 pixels between them.
    const QRect atBottom(400, 636, 200, 40);
    const struct {
        const char* name;
        QList<QRect> controls;
        QRect expected;
    } cases[] = {
        {"no controls", {}, atBottom},
        {"controls beside it and above it",
         {{0, 650, 380, 36}, {620, 650, 380, 36}, {400, 100, 200, 30}},
         atBottom},
        {"a button bar under it: just above the bar", {{240, 650, 400, 36}}, {400, 602, 200, 40}},
        {"a control right above that place too: above both",
         {{240, 650, 400, 36}, {300, 590, 100, 30}},
         {400, 542, 200, 40}},
        {"a control only a few pixels away counts",
         {{600 + ToastPlacement::gap - 1, 640, 50, 20}},
         {400, 592, 200, 40}},
        {"an empty control is none", {{400, 650, 0, 30}}, atBottom},
        {"no room left above the controls: it stays at the bottom", {{0, 30, 1000, 670}}, atBottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = ToastPlacement::resting(host, size, 24, c.controls);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(host.contains(placed));
    }
}

// A host away from the origin (a pane inside a window) places within itself.
TEST(ToastPlacement, KeepsToAHostAwayFromTheOrigin) {
    const QRect host(200, 50, 600, 400);
    // The host ends at y 450, so y is 450 - 24 - 30 = 396. The control starting at 400 overlaps
    // that, which moves the toast to 400 - 8 - 30 = 362.
    EXPECT_EQ(ToastPlacement::resting(host, {100, 30}, 24, {}), QRect(450, 396, 100, 30));
    EXPECT_EQ(ToastPlacement::resting(host, {100, 30}, 24, {{200, 400, 600, 40}}), QRect(450, 362, 100, 30));
}
