// The preferences on a full disk, as the running application writes them: a shortcut the user
// sets that cannot be saved is said above the window's content, the file keeps the last good
// settings (the next start reads them), and the setting is saved once the disk has room again.
#include "app/common/FocusedValues.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/RootView.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::SmallDisk;

TEST(PreferencesOnAFullDisk, TheLastGoodFileIsKeptAndTheFailureSaid) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system of its own needs root to mount";
    ShellFixture f;
    const QString path = f.dir.filePath("config/prefs.json");
    SmallDisk disk(f.dir.filePath("config"));
    ASSERT_TRUE(disk.mounted());
    f.defaults = std::make_unique<UserDefaults>(path);
    const QString key = KeyboardShortcuts::storageKey(KeyboardShortcuts::quickPanel);
    {
        auto services = f.makeServices();
        FocusedValues focused(false);
        RootView view(services.get(), &focused);
        view.show();
        KeyboardShortcuts& shortcuts = *services->shortcuts();
        shortcuts.setShortcut(KeyboardShortcuts::quickPanel, QKeySequence("Ctrl+Alt+Space"));
        const QByteArray good = cadrel::test::fileBytes(path);
        ASSERT_TRUE(good.contains("Ctrl+Alt+Space"));
        EXPECT_FALSE(view.preferencesNotice()->isVisible());

        ASSERT_TRUE(disk.fill());
        shortcuts.setShortcut(KeyboardShortcuts::quickPanel, QKeySequence("Ctrl+Alt+Q"));
        EXPECT_TRUE(view.preferencesNotice()->isVisible());
        EXPECT_EQ(view.preferencesNotice()->text(), "Cadrel could not save your settings (the disk is full): the "
                                                    "changes you made hold only until Cadrel quits.");
        EXPECT_EQ(cadrel::test::fileBytes(path), good);
        EXPECT_EQ(UserDefaults(path).string(key), "Ctrl+Alt+Space");
        QStringList left = QDir(f.dir.filePath("config")).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(".filler");
        EXPECT_EQ(left, QStringList{"prefs.json"});

        disk.makeRoom();
        services->appSettings()->setConfirmBeforeDelete(!services->appSettings()->confirmBeforeDelete());
        EXPECT_FALSE(view.preferencesNotice()->isVisible());
    }
    EXPECT_EQ(UserDefaults(path).string(key), "Ctrl+Alt+Q");
}
