/*
 * Drives AppCommands through a fixture whose callbacks do no real work and only append a word to
 * one shared log, so a test triggers an action or presses a key and then compares the log with the
 * expected words. Which items are enabled, and whose callbacks they run, follows from the records
 * published per window in FocusedValues and from which window is set as the key window. The tests
 * with key presses show real windows and wait for activation first, as shortcuts depend on the
 * active window. The later tests compare the menus' shortcuts with the separate key actions and
 * with the help window's list.
 */
#include "app/shell/AppCommands.h"
#include "app/common/AppWindows.h"
#include "app/common/FocusedValues.h"
#include "app/common/QuickPanelKey.h"
#include "app/shell/KeyboardShortcutsHelpContent.h"
#include "app/shell/UpdateController.h"
#include "app/shell/WindowCoordinator.h"
#include "tests/support/StandInDesktop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace cadrel::app;

namespace {

// Holds the objects the commands refer to, along with the log. Members are built in the order
// written and destroyed in reverse, so commands must stay last: it is given the members above it,
// and its callbacks capture this.
struct Fixture {
    FocusedValues focused{false};
    UpdateController updates;
    WindowCoordinator windows;
    QStringList ran;
    // While true, the link callback reports success by not calling failed. A test sets it to false
    // to play a desktop that has no program for the link.
    bool linksOpen = true;
    AppCommands commands{{focused,
                          updates,
                          windows,
                          [this] { ran << "quickPanel"; },
                          [this] { ran << "shortcuts"; },
                          [this](const QUrl& url, const std::function<void()>& failed) {
                              // The scheme is logged before the outcome is known, so an attempt
                              // that fails leaves a word too.
                              ran << url.scheme();
                              if (!linksOpen)
                                  failed();
                          },
                          {},
                          {}}};

    // The callbacks are matched to the fields by position, so this order has to follow the
    // declaration of LibraryWindowActions.
    LibraryWindowActions library() {
        return {[this] { ran << "newPrompt"; },       [this] { ran << "newFromAI"; },
                [this] { ran << "newFromTemplate"; }, [this] { ran << "palette"; },
                [this] { ran << "filters"; },         [this] { ran << "sidebar"; },
                [this] { ran << "import"; },          [this] { ran << "export"; },
                [this] { ran << "search"; },          [this] { ran << "sync"; }};
    }
    // One flag sets all three states, so a single call gives either the plain or the "Un..."
    // titles. No callbacks are set here for archive, share, history, playground or trash, and
    // tests that use this record only check whether those items are enabled or how they read.
    FocusedPromptActions prompt(bool flags) {
        FocusedPromptActions actions;
        actions.promptId = 7;
        actions.favorite = actions.pinned = actions.archived = flags;
        actions.toggleFavorite = [this] { ran << "favorite"; };
        actions.togglePin = [this] { ran << "pin"; };
        actions.fillAndCopy = [this] { ran << "fill"; };
        actions.openInNewWindow = [this] { ran << "window"; };
        actions.copy = [this] { ran << "copy"; };
        return actions;
    }
    // The result of action() is used without a null check, so the title has to be one the commands
    // know.
    bool enabled(const QString& title) { return commands.action(title)->isEnabled(); }
};

// Titles are lookup keys and must match exactly. The ellipsis is the single character U+2026, not
// three dots, and is decoded from UTF-8.
const QStringList libraryItems{"New Prompt", QString::fromUtf8("New from AI\u2026"),
                               QString::fromUtf8("New from Template\u2026"), "Show Filters",
                               "Command Palette"};
const QStringList promptItems{"Fill Variables & Copy",
                              "Copy",
                              "Open in New Window",
                              "Favorite",
                              "Pin",
                              "Archive",
                              QString::fromUtf8("Share\u2026"),
                              "Show History",
                              QString::fromUtf8("Run in Playground\u2026"),
                              "Move to Trash"};
// These stay enabled even when the key window has published no record, so they must not depend on
// one.
const QStringList alwaysItems{QString::fromUtf8("Import\u2026"),
                              QString::fromUtf8("Export Library\u2026"),
                              "Quick Panel",
                              "Open Library",
                              "Keyboard Shortcuts",
                              "Documentation",
                              "Contact Support"};

} // namespace

TEST(AppCommands, FocusedRecordsEnableTheirItems) {
    Fixture f;
    QWidget library, detail;
    // The record is published before any key window is set, and the next step must still find the
    // library items disabled once another window is in front.
    f.focused.publish(&library, f.library(), std::nullopt);

    // A prompt-detail window in front publishes nothing.
    f.focused.setKeyWindow(&detail);
    for (const QString& title : libraryItems + promptItems)
        EXPECT_FALSE(f.enabled(title)) << title.toStdString();
    for (const QString& title : alwaysItems)
        EXPECT_TRUE(f.enabled(title)) << title.toStdString();
    // Kept out of the lists above because its state does not follow the windows: with the
    // fixture's untouched UpdateController it is disabled.
    EXPECT_FALSE(f.enabled(QString::fromUtf8("Check for Updates\u2026")));

    // The library in front without a selection.
    f.focused.setKeyWindow(&library);
    for (const QString& title : libraryItems)
        EXPECT_TRUE(f.enabled(title)) << title.toStdString();
    for (const QString& title : promptItems)
        EXPECT_FALSE(f.enabled(title)) << title.toStdString();
    EXPECT_EQ(f.commands.action("Favorite")->text(), "Favorite");

    // A selected prompt that is favourite, pinned and archived.
    f.focused.publish(&library, f.library(), f.prompt(true));
    for (const QString& title : promptItems)
        EXPECT_TRUE(f.enabled(title)) << title.toStdString();
    // The lookup key stays "Favorite" while the visible text turns to "Unfavorite", so callers can
    // go on using the first title.
    EXPECT_EQ(f.commands.action("Favorite")->text(), "Unfavorite");
    EXPECT_EQ(f.commands.action("Pin")->text(), "Unpin");
    EXPECT_EQ(f.commands.action("Archive")->text(), "Unarchive");
    // The callback only logs and leaves the flags alone. The text goes back to "Favorite" because
    // of the record published next, not because of the trigger.
    f.commands.action("Favorite")->trigger();
    f.focused.publish(&library, f.library(), f.prompt(false));
    EXPECT_EQ(f.commands.action("Favorite")->text(), "Favorite");
    // A single entry also shows that publishing and changing the key window run no callbacks.
    EXPECT_EQ(f.ran, QStringList{"favorite"});
}

TEST(AppCommands, AmpersandsInTitlesShowAsWritten) {
    Fixture f;
    // iconText() is the text as a menu shows it, with "&" taken as a mnemonic marker.
    EXPECT_EQ(f.commands.action("Fill Variables & Copy")->iconText(), "Fill Variables & Copy");
    EXPECT_EQ(f.commands.action("Copy")->iconText(), "Copy");
}

TEST(AppCommands, ItemsCallTheKeyWindowsActions) {
    Fixture f;
    QWidget library;
    f.focused.publish(&library, f.library(), f.prompt(false));
    f.focused.setKeyWindow(&library);
    // The log must come out in the same order as these titles. "Contact Support" shows up there as
    // "mailto", the scheme of its link.
    for (const char* title : {"New Prompt", "New from AI\u2026", "New from Template\u2026", "Command Palette",
                              "Show Filters", "Copy", "Quick Panel", "Keyboard Shortcuts", "Contact Support"})
        f.commands.action(QString::fromUtf8(title))->trigger();
    EXPECT_EQ(f.ran, QStringList({"newPrompt", "newFromAI", "newFromTemplate", "palette", "filters", "copy",
                                  "quickPanel", "shortcuts", "mailto"}));

    // Closing the window withdraws its records: an action run anyway does nothing.
    f.ran.clear();
    f.focused.unpublish(&library);
    f.commands.action("New Prompt")->trigger();
    EXPECT_TRUE(f.ran.isEmpty());
    EXPECT_FALSE(f.enabled("New Prompt"));
}

// With no browser or mail program to take them, the two links say so, with the address to copy; a
// link that opened says nothing.
TEST(AppCommands, ALinkNothingCouldOpenIsSaidWithItsAddress) {
    Fixture f;
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Over the window in front, when there is one.
    const auto boxes = [] {
        // Scans afresh on each call, since boxes come and go during the test. Hidden top-level
        // widgets are listed as well, so a box counts until it is destroyed, not just until it is
        // closed.
        QList<QDialog*> found;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(top); box && box->objectName() == "unopenedLink")
                found.append(box);
        return found;
    };
    f.commands.action("Documentation")->trigger();
    EXPECT_TRUE(boxes().isEmpty());

    f.linksOpen = false;
    const struct {
        const char* title;
        QString text;
    } cases[] = {
        {"Documentation", "No web browser could be opened. The page is at:\nhttps://cadrel.app/docs"},
        {"Contact Support", "No e-mail program could be opened. Write to:\nsupport@cadrel.app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        f.commands.action(c.title)->trigger();
        ASSERT_EQ(boxes().size(), 1);
        QDialog* box = boxes().first();
        EXPECT_TRUE(box->isVisible());
        // Compared as std::string because two const char pointers would compare addresses. The
        // parent is checked for the first box only: the wait at the top of the test ensures that
        // the window is active then, and nothing waits for it to become active again after a box
        // closes.
        if (c.title == std::string("Documentation")) {
            EXPECT_EQ(box->parentWidget(), &window);
        }
        EXPECT_EQ(cadrel::test::StandInDesktop::unopenedText(*box), c.text);
        EXPECT_TRUE(box->findChild<QPlainTextEdit*>("address")->textInteractionFlags() &
                    Qt::TextSelectableByMouse);
        box->close();
        // The next case expects exactly one box, so this one has to be gone first. The wait runs
        // the event loop, which a deferred deletion needs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().isEmpty(); }));
    }
    // The first "https" is the link that opened, and the other two words are the attempts that
    // failed.
    EXPECT_EQ(f.ran, QStringList({"https", "https", "mailto"}));
}

// Menu bars of two main windows share the actions: each shortcut is registered once and fires once.
TEST(AppCommands, SharedShortcutsFireOnceAcrossMenuBars) {
    Fixture f;
    QMainWindow first, second;
    // Both bars are filled from the same AppCommands. If each bar had its own action for a key, Qt
    // could see the key as ambiguous and trigger neither.
    f.commands.populate(first.menuBar());
    f.commands.populate(second.menuBar());
    f.focused.publish(&second, f.library(), std::nullopt);
    first.show();
    second.show();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    f.focused.setKeyWindow(&second);

    QTest::keyClick(&second, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&second, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&second, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.ran, QStringList({"newPrompt", "newFromAI", "quickPanel"}));

    // With the global hot key holding the chord, the menu item only shows it.
    f.ran.clear();
    f.commands.setGlobalQuickPanelChord(QKeySequence("Ctrl+Shift+Space"));
    QTest::keyClick(&second, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.ran.isEmpty());
    EXPECT_TRUE(f.commands.action("Quick Panel")->text().endsWith("Ctrl+Shift+Space"));
    // Once the global chord is a different one, the menu item has to answer to Ctrl+Shift+Space
    // again. The log is still empty from the step before, so one entry means one run.
    f.commands.setGlobalQuickPanelChord(QKeySequence("Ctrl+Alt+P"));
    QTest::keyClick(&second, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.ran, QStringList{"quickPanel"});
}

// The tray menu lists Ctrl+Shift+L for "Show Library": pressed in another of the application's
// windows, it brings the library window forward.
TEST(AppCommands, CtrlShiftLShowsTheLibraryFromAnotherWindow) {
    Fixture f;
    QMainWindow library;
    AppWindows::mark(&library, AppWindows::mainWindowId);
    f.commands.populate(library.menuBar());
    library.show();
    // This window gets no menu bar, no keys and no published record, so the shortcut has to work
    // across the whole application.
    QWidget settings;
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    // The spy must exist before the key press, as it records only signals sent after its creation.
    QSignalSpy shown(&f.windows, &WindowCoordinator::activationRequested);

    QTest::keyClick(&settings, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown.count(), 1);
    // The signal has been counted by now, but the window system may activate the library later,
    // hence the wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&library));
}

TEST(AppCommands, EveryShortcutIsUnique) {
    Fixture f;
    QSet<QString> seen;
    for (QAction* action : f.commands.actions()) {
        // Several items may have no shortcut. Their empty strings would otherwise be reported as
        // duplicates.
        if (action->shortcut().isEmpty())
            continue;
        const QString keys = action->shortcut().toString();
        EXPECT_FALSE(seen.contains(keys)) << keys.toStdString();
        seen.insert(keys);
    }
}

// With no window of the application active (another application in front, or an X server without a
// window manager) the library window's menu bar still acts on it and on its selected prompt.
TEST(AppCommands, LibraryItemsWorkWhileNoWindowIsActive) {
    Fixture f;
    // Held by pointer so that the test can destroy the window halfway through. setKeyWindow is
    // never called here, which stands for no active window.
    auto library = std::make_unique<QWidget>();
    f.focused.publish(library.get(), f.library(), f.prompt(false));
    for (const QString& title : libraryItems)
        EXPECT_TRUE(f.enabled(title)) << title.toStdString();
    EXPECT_TRUE(f.enabled("Copy"));
    f.commands.action(QString::fromUtf8("New from AI\u2026"))->trigger();
    f.commands.action("Copy")->trigger();
    EXPECT_EQ(f.ran, QStringList({"newFromAI", "copy"}));

    // The window is destroyed without unpublish, and its record must go with it, or the items
    // would stay enabled for a window that no longer exists.
    library.reset();
    for (const QString& title : libraryItems + promptItems)
        EXPECT_FALSE(f.enabled(title)) << title.toStdString();
}

namespace {

// A main window with the commands' menus and keys, active and in front of a library with a prompt
// selected; false when the window could not be made active.
bool showLibraryWindow(Fixture& f, QMainWindow& window) {
    f.commands.populate(window.menuBar());
    f.commands.installKeys(&window);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    // The key window is set before the record is published, the reverse of the first test, so the
    // items have to pick up a record that arrives for a window already in front.
    f.focused.setKeyWindow(&window);
    f.focused.publish(&window, f.library(), f.prompt(false));
    return true;
}

} // namespace

// The keys the Keyboard Shortcuts window lists reach their commands in a main window, also those
// the menus bind differently or not at all; without a library window in front they do nothing.
TEST(AppCommands, ListedKeysRunTheirCommands) {
    Fixture f;
    QMainWindow window;
    ASSERT_TRUE(showLibraryWindow(f, window));
    const QList<std::pair<QKeySequence, QString>> keys{
        {QKeySequence("Ctrl+F"), "search"},     {QKeySequence("Ctrl+R"), "sync"},
        {QKeySequence("Ctrl+D"), "favorite"},   {QKeySequence("Ctrl+P"), "pin"},
        {QKeySequence("Ctrl+Shift+V"), "fill"}, {QKeySequence("Ctrl+Shift+O"), "window"},
        {QKeySequence("Ctrl+K"), "palette"},    {QKeySequence("Ctrl+Return"), "copy"},
        {QKeySequence("Ctrl+N"), "newPrompt"},
    };
    for (const auto& [sequence, command] : keys) {
        // Cleared for each key, so a key that runs two commands, or the wrong one, fails under its
        // own name.
        f.ran.clear();
        QTest::keySequence(&window, sequence);
        EXPECT_EQ(f.ran, QStringList{command}) << sequence.toString().toStdString();
    }

    // The window stays active and remains the key window. Only its record is withdrawn, so that
    // alone must silence the keys.
    f.focused.unpublish(&window);
    f.ran.clear();
    for (const char* keys : {"Ctrl+F", "Ctrl+R", "Ctrl+D", "Ctrl+P"})
        QTest::keySequence(&window, QKeySequence(keys));
    EXPECT_TRUE(f.ran.isEmpty()) << f.ran.join(",").toStdString();
}

// Each key the Keyboard Shortcuts window lists for a command of the window runs that command, and
// not another one on the same key.
TEST(AppCommands, EveryKeyTheHelpWindowListsRunsWhatItNames) {
    Fixture f;
    QMainWindow window;
    ASSERT_TRUE(showLibraryWindow(f, window));
    // Maps the help window's wording to the words the fixture logs.
    const QHash<QString, QString> commandOf{
        {"Open Quick Panel", "quickPanel"},
        {"New blank prompt", "newPrompt"},
        {"New from template", "newFromTemplate"},
        {"New with AI", "newFromAI"},
        {"Command palette", "palette"},
        {"Search", "search"},
        {"Open in new window", "window"},
        {"Copy prompt", "copy"},
        {"Sync now", "sync"},
        {"Toggle favorite", "favorite"},
        {"Toggle pin", "pin"},
        {"Fill variables & copy", "fill"},
    };
    QStringList checked;
    for (const auto& group : KeyboardShortcutsHelpContent::groups(QuickPanelKey::defaultText())) {
        if (group.title == "Quick Panel")
            continue; // the panel's own keys, pressed in the panel
        for (const auto& shortcut : group.shortcuts) {
            const auto command = commandOf.constFind(shortcut.action);
            // Entries that name no command of the window are passed over here. The count at the
            // end catches an entry skipped by mistake.
            if (command == commandOf.cend())
                continue;
            f.ran.clear();
            // The listed text is parsed as a key sequence, so the help has to spell its keys in a
            // form Qt can read.
            QTest::keySequence(&window, QKeySequence(shortcut.keys));
            EXPECT_EQ(f.ran, QStringList{*command})
                << shortcut.action.toStdString() << " " << shortcut.keys.toStdString();
            checked << shortcut.action;
        }
    }
    // If the help renamed "Sync now", its lookup would fail without a sound and the loop would
    // check 11 of the 12 commands. This comparison makes that fail and prints the ones that were
    // reached.
    EXPECT_EQ(checked.size(), commandOf.size()) << checked.join(", ").toStdString();
}

// The key actions exist beside the menu actions in the same window. A key bound in both sets could
// be ambiguous to Qt and run neither command.
TEST(AppCommands, ListedKeysAreNotTakenTwice) {
    Fixture f;
    QSet<QString> menuKeys;
    for (QAction* action : f.commands.actions())
        menuKeys.insert(action->shortcut().toString());
    for (QAction* action : f.commands.keyActions()) {
        // A key action has no use without its key, so an empty shortcut fails here, whereas menu
        // items may go without one.
        EXPECT_FALSE(action->shortcut().isEmpty());
        EXPECT_FALSE(menuKeys.contains(action->shortcut().toString()))
            << action->shortcut().toString().toStdString();
    }
}
