#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "app/shell/WindowCoordinator.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace cadrel::app;

TEST(QuickPanelController, ToggleShowsThenHidesTheSamePanel) {
    WindowCoordinator windows;
    QuickPanelController controller(nullptr, nullptr, nullptr, &windows);
    QSignalSpy shown(&controller, &QuickPanelController::didShow);
    controller.toggle();
    ASSERT_TRUE(controller.isVisible());
    QuickPanelWindow* panel = controller.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(panel->size(), QuickPanelController::panelSize);
    EXPECT_TRUE(shown.wait(5000));

    controller.toggle();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(panel->isVisible());
    controller.toggle();
    EXPECT_EQ(controller.panel(), panel);
}

TEST(QuickPanelController, OpenInMainHidesAndOpensTheDetailWindow) {
    WindowCoordinator windows;
    QList<std::optional<qint64>> opened;
    windows.setOpenWindowAction([&](const QString&, std::optional<qint64> id) { opened << id; });
    QuickPanelController controller(nullptr, nullptr, nullptr, &windows);
    controller.show();
    controller.openInMain(9);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(opened, QList<std::optional<qint64>>{9});
}

TEST(QuickPanelController, PanelFrameIsCentredTwentyTwoPercentDown) {
    EXPECT_EQ(QuickPanelController::panelFrame({720, 440}, {0, 0, 1920, 1000}), QRect(600, 220, 720, 440));
    EXPECT_EQ(QuickPanelController::panelFrame({720, 440}, {1920, 30, 1280, 1000}),
              QRect(2200, 250, 720, 440));
}
