/*
 * Exercises the settings window's tab layout and the general pane against a fixture's services. A
 * click on the launch toggle has to reach the settings object, the stored defaults and an entry
 * file on disk; the failure tests obstruct that file's path and check that toggle and preference
 * still match what is there. The collection test pulls records from the fixture's service before
 * it builds the pane, then imitates a user's choice in the picker.
 */
#include "app/settings/GeneralPane.h"
#include "app/settings/AppSettings.h"
#include "app/settings/AutostartEntry.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/UserDefaults.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/settings-window/SettingsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace cadrel::app;
using cadrel::test::SettingsFixture;

namespace {

// Clears the autostart folder before and after a test, so no entry or obstacle carries over. The
// base is constructed before folder is initialised, so the path is worked out with the fixture
// already in place.
struct Autostart : SettingsFixture {
    QString folder = QFileInfo(AutostartEntry::filePath()).absolutePath();
    Autostart() { QDir(folder).removeRecursively(); }
    ~Autostart() {
        // Write permission comes back first, because entries inside a read-only folder cannot be
        // deleted.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(folder); // a plain file standing in the folder's place
        QDir(folder).removeRecursively();
    }
};

} // namespace

TEST(SettingsWindow, NineTabsInOrderEachAtItsSize) {
    SettingsFixture f;
    SettingsWindow window(f.services());
    const QStringList labels{"General", "Account", "Appearance", "Quick Panel", "AI Models",
                             "Sync",    "Sharing", "Advanced",   "About"};
    ASSERT_EQ(window.tabs()->count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(window.tabs()->tabText(i), labels[i]);
    const QList<int> heights{440, 360, 460, 440, 420, 460, 320, 360, 320};
    for (int i = 0; i < 9; ++i) {
        window.tabs()->setCurrentIndex(i);
        EXPECT_EQ(window.width(), std::max(520, window.tabs()->tabBar()->sizeHint().width()));
        // The window's height is the tab's own height plus the tab bar and 8 pixels: with a bar 36
        // high, the first tab gives 440 + 36 + 8 = 484. The index is printed on failure to tell
        // which tab was wrong.
        EXPECT_EQ(window.height() - window.tabs()->tabBar()->sizeHint().height() - 8, heights[i]) << i;
    }
}

TEST(GeneralPane, LaunchAtLoginCreatesAndRemovesTheAutostartEntry) {
    Autostart f;
    GeneralPane pane(f.services());
    pane.launchAtLoginToggle()->click();
    EXPECT_TRUE(f.graph->appSettings()->launchAtLogin());
    EXPECT_TRUE(f.defaults->boolValue(SettingsKeys::launchAtLogin));
    QFile entry(AutostartEntry::filePath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("Type=Application\n"));
    // The path is expected in quotes, since a space in an unquoted Exec path would split it into
    // separate arguments.
    EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
    entry.close();
    EXPECT_TRUE(pane.errorText().isEmpty());

    pane.launchAtLoginToggle()->click();
    EXPECT_FALSE(QFileInfo::exists(AutostartEntry::filePath()));
    EXPECT_FALSE(f.graph->appSettings()->launchAtLogin());
    EXPECT_FALSE(f.defaults->boolValue(SettingsKeys::launchAtLogin));
}

// Whatever stops the entry from being written, the toggle and the preference go back and say why.
TEST(GeneralPane, AFailedAutostartChangeRestoresTheToggleAndThePreference) {
    for (const bool readOnlyFolder : {true, false}) {
        // Each round has its own fixture, whose destructor clears the obstacle even when continue
        // or a failed assertion leaves early.
        Autostart f;
        if (readOnlyFolder) {
            if (geteuid() == 0)
                continue; // permissions do not stop root; the other case covers the path
            ASSERT_TRUE(QDir().mkpath(f.folder));
            QFile::setPermissions(f.folder, QFile::ReadOwner | QFile::ExeOwner);
        } else {
            // Makes just the parent, because the folder's own name has to stay free for the
            // blocking file.
            QDir().mkpath(QFileInfo(f.folder).absolutePath());
            QFile blocker(f.folder); // a file where the folder should be
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        GeneralPane pane(f.services());
        pane.launchAtLoginToggle()->click();
        EXPECT_FALSE(pane.launchAtLoginToggle()->isChecked());
        EXPECT_FALSE(f.graph->appSettings()->launchAtLogin());
        EXPECT_FALSE(f.defaults->boolValue(SettingsKeys::launchAtLogin));
        EXPECT_FALSE(QFileInfo::exists(AutostartEntry::filePath()));
        EXPECT_FALSE(pane.errorText().isEmpty());
    }
}

TEST(GeneralPane, ARemovalThatFailsKeepsLaunchAtLoginOn) {
    Autostart f;
    // Turned on before the pane is built, so the pane opens checked and the click below asks for a
    // removal.
    f.graph->appSettings()->setLaunchAtLogin(true);
    // A non-empty folder under the entry's name cannot be removed as a file.
    ASSERT_TRUE(QDir().mkpath(AutostartEntry::filePath() + "/inside"));
    GeneralPane pane(f.services());
    ASSERT_TRUE(pane.launchAtLoginToggle()->isChecked());
    pane.launchAtLoginToggle()->click();
    EXPECT_TRUE(pane.launchAtLoginToggle()->isChecked());
    EXPECT_TRUE(f.graph->appSettings()->launchAtLogin());
    EXPECT_TRUE(f.defaults->boolValue(SettingsKeys::launchAtLogin));
    EXPECT_FALSE(pane.errorText().isEmpty());
}

TEST(GeneralPane, NewPromptsGoToOffersLiveCollectionsBySortOrder) {
    SettingsFixture f;
    // Added ahead of "First" on purpose: the order of creation contradicts sortOrder, so the
    // picker's order cannot pass by accident.
    const qint64 second =
        f.service.addCollection(f.userId, QJsonObject{{"name", "Second"}, {"sortOrder", 2}});
    const qint64 first = f.service.addCollection(f.userId, QJsonObject{{"name", "First"}, {"sortOrder", 1}});
    QCoro::waitFor(f.graph->sync()->pullDeltas());
    GeneralPane pane(f.services());
    QComboBox* picker = pane.collectionPicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "(none)");
    EXPECT_EQ(picker->itemText(1), "First");
    EXPECT_EQ(picker->itemText(2), "Second");

    picker->setCurrentIndex(2);
    // QComboBox sends activated for user choices but not for setCurrentIndex, so the test emits it
    // itself.
    emit picker->activated(2);
    EXPECT_EQ(f.graph->appSettings()->defaultCollectionID(), std::optional<qint64>(second));
    EXPECT_EQ(f.defaults->integer(SettingsKeys::defaultCollectionID), second);
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    EXPECT_FALSE(f.graph->appSettings()->defaultCollectionID().has_value());
    // No collection reads back as 0 from the defaults, while the settings object reports an empty
    // optional.
    EXPECT_EQ(f.defaults->integer(SettingsKeys::defaultCollectionID), 0);
    Q_UNUSED(first);
}
