/*
 * Checks how WindowCoordinator turns requests for a prompt's detail window, the main window and
 * settings into calls on actions installed from outside. The tests install lambdas that record or
 * count those calls, then compare the result with what the requests should produce. Plain widgets
 * marked with an identifier play the open windows, since showMainWindow() asks for a new window
 * only when no visible main one exists.
 */
#include "app/shell/WindowCoordinator.h"
#include "app/common/AppWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

using cadrel::app::AppWindows;
using cadrel::app::WindowCoordinator;

namespace {

struct Opened {
    QString identifier;
    std::optional<qint64> value;
    bool operator==(const Opened&) const = default;
};

// The caller has to hold the returned pointer: the widget is destroyed with it and then no longer
// counts as an open window.
std::unique_ptr<QWidget> window(const QString& identifier) {
    auto widget = std::make_unique<QWidget>();
    AppWindows::mark(widget.get(), identifier);
    widget->show();
    return widget;
}

} // namespace

TEST(WindowCoordinator, WithoutAnActionOnlyActivates) {
    WindowCoordinator coordinator;
    QSignalSpy activations(&coordinator, &WindowCoordinator::activationRequested);
    coordinator.openPromptDetail(5);
    coordinator.showMainWindow();
    coordinator.openSettings();
    EXPECT_EQ(activations.count(), 3);
}

TEST(WindowCoordinator, OpensDetailAndMainThroughTheLatestAction) {
    WindowCoordinator coordinator;
    QList<Opened> first, second;
    coordinator.setOpenWindowAction([&](const QString& id, std::optional<qint64> v) {
        first << Opened{id, v};
    });
    // A second action replaces the first instead of joining it, so the first list must stay empty.
    coordinator.setOpenWindowAction([&](const QString& id, std::optional<qint64> v) {
        second << Opened{id, v};
    });
    coordinator.openPromptDetail(42);
    coordinator.showMainWindow(); // no window at all: a new main window
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(second, QList<Opened>({{"promptDetail", 42}, {"main", std::nullopt}}));
}

// A prompt-detail window in front must not stand in for the library: a "New Prompt" request that
// follows showMainWindow() would find no library window to answer it.
TEST(WindowCoordinator, OnlyAMainWindowIsBroughtForward) {
    WindowCoordinator coordinator;
    QList<Opened> opened;
    coordinator.setOpenWindowAction([&](const QString& id, std::optional<qint64> v) {
        opened << Opened{id, v};
    });

    auto detail = window("promptDetail");
    auto untagged = window("");
    coordinator.showMainWindow();
    EXPECT_EQ(opened, QList<Opened>({{"main", std::nullopt}}));

    // The hidden main window is created first, so a lookup that ignored visibility could return it
    // instead of the shown one.
    auto hiddenMain = window("main");
    hiddenMain->hide();
    auto main = window("main");
    opened.clear();
    coordinator.showMainWindow();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(AppWindows::visibleMainWindow(), main.get());
}

TEST(WindowCoordinator, SettingsThroughTheInstalledAction) {
    WindowCoordinator coordinator;
    int shown = 0;
    coordinator.setOpenSettingsAction([&] { ++shown; });
    coordinator.openSettings();
    EXPECT_EQ(shown, 1);
}
