/*
 * Covers the default shortcut and a hot key built without an X server, which must refuse a
 * shortcut, explain why and keep its own shortcut empty.
 */
#include "app/platform/X11GlobalHotKey.h"

#include <gtest/gtest.h>

using cadrel::app::GlobalHotKey;
using cadrel::app::X11GlobalHotKey;

TEST(GlobalHotKey, DefaultIsCtrlShiftSpace) {
    EXPECT_EQ(GlobalHotKey::defaultShortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Space")));
}

TEST(X11GlobalHotKey, ReportsUnavailableWithoutAnXServer) {
    X11GlobalHotKey hotKey;
    EXPECT_FALSE(hotKey.isAvailable());
    EXPECT_FALSE(hotKey.setShortcut(GlobalHotKey::defaultShortcut()));
    EXPECT_FALSE(hotKey.errorString().isEmpty());
    EXPECT_TRUE(hotKey.shortcut().isEmpty());
}
