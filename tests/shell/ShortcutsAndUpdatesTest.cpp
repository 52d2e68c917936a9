/*
 * Pins down the text of the shortcuts help and the condition under which an update check is
 * requested. The help groups are built from the Quick Panel key passed in, and the update
 * controller is watched through its signal, so neither test opens a window.
 */
#include "app/common/QuickPanelKey.h"
#include "app/shell/KeyboardShortcutsHelpContent.h"
#include "app/shell/UpdateController.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using cadrel::app::KeyboardShortcutsHelpContent;
using cadrel::app::UpdateController;

TEST(KeyboardShortcutsHelpContent, FourGroupsInOrderWithLinuxKeys) {
    const auto groups = KeyboardShortcutsHelpContent::groups(cadrel::app::QuickPanelKey::defaultText());
    // Fatal on a mismatch, because the fixed indexes below reach up to groups[3].
    ASSERT_EQ(groups.size(), 4);
    QStringList titles;
    QList<int> sizes;
    for (const auto& group : groups) {
        titles << group.title;
        sizes << int(group.shortcuts.size());
    }
    EXPECT_EQ(titles, QStringList({"Global", "Library", "Editor", "Quick Panel"}));
    EXPECT_EQ(sizes, QList<int>({5, 6, 6, 6}));

    EXPECT_EQ(groups[0].shortcuts[0].action, "Open Quick Panel");
    EXPECT_EQ(groups[0].shortcuts[0].keys, "Ctrl+Shift+Space");
    EXPECT_EQ(groups[0].shortcuts[2].keys, "Ctrl+Alt+N");
    EXPECT_EQ(groups[0].shortcuts[3].keys, "Ctrl+Shift+N");
    // The fifth Global row carries an em dash where the others have a key sequence.
    EXPECT_EQ(groups[0].shortcuts[4].keys, QString(QChar(0x2014)));
    EXPECT_EQ(groups[1].shortcuts[3].keys, "Ctrl+Return");
    EXPECT_EQ(groups[3].shortcuts[3].keys, QString::fromUtf8("Ctrl+1 \u2026 Ctrl+9"));
    for (const auto& group : groups)
        for (const auto& shortcut : group.shortcuts) {
            // U+2318 and U+2325 are the Mac Command and Option symbols, which must not appear in
            // any row's Linux key text.
            EXPECT_FALSE(shortcut.keys.contains(QChar(0x2318))) << shortcut.keys.toStdString();
            EXPECT_FALSE(shortcut.keys.contains(QChar(0x2325))) << shortcut.keys.toStdString();
        }
    // The first group's id has to change with the key text, so it can't be a constant.
    EXPECT_NE(KeyboardShortcutsHelpContent::groups("Ctrl+Alt+K")[0].id, groups[0].id);
    EXPECT_EQ(KeyboardShortcutsHelpContent::groups("Ctrl+Alt+K")[0].shortcuts[0].keys, "Ctrl+Alt+K");
}

TEST(UpdateController, OffWithoutASigningKey) {
    UpdateController bundled;
    EXPECT_FALSE(bundled.isEnabled());
    QSignalSpy checks(&bundled, &UpdateController::updateCheckRequested);
    bundled.checkForUpdates();
    EXPECT_EQ(checks.count(), 0);

    EXPECT_FALSE(UpdateController(QString("")).isEnabled());
    UpdateController keyed(QString("key"));
    EXPECT_TRUE(keyed.isEnabled());
    QSignalSpy keyedChecks(&keyed, &UpdateController::updateCheckRequested);
    keyed.checkForUpdates();
    // Counted with no event loop turn in between, so the signal must be emitted before
    // checkForUpdates() returns.
    EXPECT_EQ(keyedChecks.count(), 1);
}
