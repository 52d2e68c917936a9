/*
 * Checks how a chord is stored, registered and turned into an action, with a fake hot key in place
 * of the desktop's. The shortcuts object gets its hot key from a factory; the tests keep a plain
 * pointer to what the factory made, so they can press it and read its chord.
 */
#include "app/shell/KeyboardShortcuts.h"
#include "app/settings/UserDefaults.h"
#include "tests/support/FakeGlobalHotKey.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace cadrel::app;
using cadrel::test::FakeGlobalHotKey;

namespace {

struct Fixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("prefs.json")};
    // Not the owner: the key goes to the shortcuts object. Declared before it, so this null cannot
    // overwrite a pointer set by the factory.
    FakeGlobalHotKey* hotKey = nullptr;
    KeyboardShortcuts shortcuts{defaults, [this] {
                                    auto key = std::make_unique<FakeGlobalHotKey>();
                                    hotKey = key.get();
                                    return key;
                                }};
};

} // namespace

TEST(KeyboardShortcuts, StoresUnderItsKeyAndRunsTheActionOnEachPress) {
    Fixture f;
    EXPECT_FALSE(f.shortcuts.shortcut(KeyboardShortcuts::quickPanel).has_value());
    EXPECT_FALSE(f.shortcuts.displayText(KeyboardShortcuts::quickPanel).has_value());

    f.shortcuts.setShortcut(KeyboardShortcuts::quickPanel, QKeySequence("Ctrl+Shift+Space"));
    EXPECT_EQ(f.defaults.string("KeyboardShortcuts_quickPanel"), QString("Ctrl+Shift+Space"));
    EXPECT_EQ(f.shortcuts.displayText(KeyboardShortcuts::quickPanel), QString("Ctrl+Shift+Space"));

    int presses = 0;
    // The chord is already stored at this point, so adding the action is enough to register it.
    ASSERT_TRUE(f.shortcuts.onKeyDown(KeyboardShortcuts::quickPanel, [&] { ++presses; }));
    ASSERT_NE(f.hotKey, nullptr);
    EXPECT_EQ(f.shortcuts.registeredShortcut(KeyboardShortcuts::quickPanel),
              QKeySequence("Ctrl+Shift+Space"));
    f.hotKey->press();
    f.hotKey->press();
    EXPECT_EQ(presses, 2);

    // A newly recorded chord replaces the registration; a second action replaces the first.
    f.shortcuts.setShortcut(KeyboardShortcuts::quickPanel, QKeySequence("Ctrl+Alt+K"));
    EXPECT_EQ(f.hotKey->shortcut(), QKeySequence("Ctrl+Alt+K"));
    int second = 0;
    f.shortcuts.onKeyDown(KeyboardShortcuts::quickPanel, [&] { ++second; });
    f.hotKey->press();
    // Still 2: the third press reached only the second action.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(second, 1);
}

TEST(KeyboardShortcuts, UnavailableDesktopReportsFailure) {
    Fixture f;
    f.shortcuts.setShortcut(KeyboardShortcuts::quickPanel, QKeySequence("Ctrl+Shift+Space"));
    FakeGlobalHotKey* made = nullptr;
    // A second object over the same defaults, whose hot key reports itself unavailable before it
    // is handed over.
    KeyboardShortcuts shortcuts(f.defaults, [&] {
        auto key = std::make_unique<FakeGlobalHotKey>();
        key->setAvailable(false);
        made = key.get();
        return key;
    });
    EXPECT_FALSE(shortcuts.onKeyDown(KeyboardShortcuts::quickPanel, [] {}));
    EXPECT_TRUE(shortcuts.registeredShortcut(KeyboardShortcuts::quickPanel).isEmpty());
    // A key was made, so the failure comes from the hot key and not from a missing chord.
    EXPECT_NE(made, nullptr);
}
