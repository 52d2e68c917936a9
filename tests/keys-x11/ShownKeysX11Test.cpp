// Every place that shows a key for one of the ways to start a prompt (the File menu, the New Prompt
// menu beside the library's button, the Keyboard Shortcuts window, the tray window and the Quick
// Panel) shows the key that, pressed where it is shown, starts what the label names; every other key
// the menu bar and the tray window show runs the item it stands beside, and the command palette
// shows none.
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelSearch.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/CommandPaletteRowDelegate.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuBarRootView.h"
#include "app/shell/RootServices.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TrayHost.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongLineEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::TrayHost;
using cadrel::test::waitUntil;

namespace {

// One shown key: where, the label beside it, the key's text, and what the label names.
struct ShownKey {
    QString place;
    QString label;
    QString keys;
    QString names; // "blank", "template" or "ai"
};

// The label of the row `keys` sits in: the other text on the same line, left of it.
QString rowLabel(const QLabel* keys) {
    for (const QLabel* label : keys->parentWidget()->findChildren<QLabel*>()) {
        const QRect shown = label->geometry();
        if (label != keys && label->objectName() != keys->objectName() &&
            shown.center().y() == keys->geometry().center().y() && shown.right() < keys->geometry().left())
            return label->text();
    }
    return {};
}

} // namespace

TEST(ShownKeys, EveryKeyShownForANewPromptStartsWhatItsLabelNames) {
    TrayHost host;
    ASSERT_TRUE(host.start());
    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    app.start();
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    LibrarySplitView* library = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (library = window->findChild<LibrarySplitView*>()); }));
    LibraryWindowState& state = library->controller().state();

    // What was started, closed again so the next start is seen afresh.
    const auto started = [&]() -> QString {
        QString what;
        waitUntil([&] {
            if (state.creatingNewPrompt())
                what = "blank";
            else if (library->presentedSheet(LibrarySheet::templatesForCreate))
                what = "template";
            else if (library->presentedSheet(LibrarySheet::createWithAI))
                what = "ai";
            return !what.isEmpty();
        });
        if (QWidget* sheet = library->presentedSheet(LibrarySheet::templatesForCreate))
            sheet->close();
        if (QWidget* sheet = library->presentedSheet(LibrarySheet::createWithAI))
            sheet->close();
        state.setCreatingNewPrompt(false);
        EXPECT_TRUE(waitUntil([&] {
            return !state.creatingNewPrompt() && !library->presentedSheet(LibrarySheet::templatesForCreate) &&
                   !library->presentedSheet(LibrarySheet::createWithAI);
        }));
        return what;
    };
    const auto pressIn = [](QWidget* target, const QString& keys) {
        const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::NativeText);
        ASSERT_EQ(sequence.count(), 1) << keys.toStdString();
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : target, sequence);
    };
    const auto pressInLibrary = [&](const QString& keys) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        library->promptList()->list()->setFocus();
        pressIn(window, keys);
    };

    QList<ShownKey> shown;

    // The File menu: what each item itself starts.
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) {
        for (QAction* item : menu->actions()) {
            if (!item->objectName().startsWith("New ") || item->shortcut().isEmpty())
                continue;
            item->trigger();
            shown.append({"File menu", item->objectName(),
                          item->shortcut().toString(QKeySequence::NativeText), started()});
        }
    }
    // The New Prompt menu.
    auto* creation = qobject_cast<QToolButton*>(window->findChild<QWidget*>("CreatePromptMenu"));
    ASSERT_NE(creation, nullptr);
    ASSERT_NE(creation->menu(), nullptr);
    for (QAction* item : creation->menu()->actions()) {
        const QStringList parts = item->text().split('\t');
        ASSERT_EQ(parts.size(), 2) << item->text().toStdString() << ": no keys shown";
        item->trigger();
        shown.append({"New Prompt menu", parts[0], parts[1], started()});
    }
    // The Keyboard Shortcuts window, whose rows name the command in words of their own.
    app.commands()->action("Keyboard Shortcuts")->trigger();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = library->presentedSheet(LibrarySheet::shortcutsHelp)); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const QHash<QString, QString> sheetNames{
        {"New blank prompt", "blank"}, {"New from template", "template"}, {"New with AI", "ai"}};
    for (const QLabel* keys : sheet->findChildren<QLabel*>("ShortcutKeys")) {
        const QString label = rowLabel(keys);
        if (sheetNames.contains(label))
            shown.append({"Keyboard Shortcuts", label, keys->text(), sheetNames.value(label)});
    }
    sheet->close();
    // The tray window's row.
    app.toggleMenuBarWindow();
    MenuBarRootView* tray = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* view = qobject_cast<MenuBarRootView*>(top); view && view->isVisible())
                tray = view;
        }
        return tray != nullptr;
    }));
    auto* trayRow = tray->findChild<QPushButton*>("New Prompt");
    ASSERT_NE(trayRow, nullptr);
    for (const QLabel* hint : trayRow->findChildren<QLabel*>()) {
        if (hint->foregroundRole() == QPalette::PlaceholderText)
            shown.append({"tray window", "New Prompt", hint->text(), "blank"});
    }
    // Its other rows show the keys of the menu bar's items for the same commands.
    const QList<std::pair<QString, QString>> trayRows{
        {"Show Library", "Open Library"},
        {QString::fromUtf8("Preferences\u2026"), QString::fromUtf8("Preferences\u2026")},
        {"Quit Cadrel", "Quit Cadrel"},
        {"Open Quick Panel", "Quick Panel"}};
    for (const auto& [row, item] : trayRows) {
        SCOPED_TRACE(("tray window: " + row).toStdString());
        auto* button = tray->findChild<QPushButton*>(row);
        ASSERT_NE(button, nullptr);
        QString hint;
        for (const QLabel* label : button->findChildren<QLabel*>()) {
            if (label->foregroundRole() == QPalette::PlaceholderText)
                hint = label->text();
        }
        const QAction* action = app.commands()->action(item);
        ASSERT_NE(action, nullptr);
        const QString keys = action->shortcut().isEmpty()
                                 ? action->text().section('\t', 1)
                                 : action->shortcut().toString(QKeySequence::NativeText);
        EXPECT_EQ(hint.toStdString(), keys.toStdString());
    }
    app.toggleMenuBarWindow();
    ASSERT_EQ(shown.size(), 3 + 3 + 3 + 1);

    for (const ShownKey& key : shown) {
        SCOPED_TRACE((key.place + ": " + key.label + " " + key.keys).toStdString());
        ASSERT_FALSE(key.names.isEmpty()) << "the item started nothing";
        pressInLibrary(key.keys);
        EXPECT_EQ(started().toStdString(), key.names.toStdString());
    }

    // The Quick Panel's action rows, pressed in the panel.
    using QuickPanelSearch::ActionID;
    const QList<std::pair<ActionID, QString>> panelActions{{ActionID::newPrompt, "blank"},
                                                           {ActionID::newFromAI, "ai"}};
    for (const auto& [action, names] : panelActions) {
        const QuickPanelSearch::ActionInfo info = QuickPanelSearch::actionInfo().value(action);
        SCOPED_TRACE(("Quick Panel: " + info.label + " " + info.shortcut).toStdString());
        ASSERT_FALSE(info.shortcut.isEmpty());
        QuickPanelController& panel = *app.services()->quickPanel();
        // The library window, brought forward by the panel's last action, settles first.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(panel.show());
        QWidget* shownPanel = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (qobject_cast<QuickPanelWindow*>(top) && top->isVisible())
                    shownPanel = top;
            }
            return shownPanel != nullptr;
        }));
        // Typed keys reach the panel through its search field.
        auto* search = shownPanel->findChild<cadrel::theme::LongLineEdit*>();
        ASSERT_NE(search, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            if (!shownPanel->isActiveWindow())
                shownPanel->activateWindow();
            else if (!search->hasFocus())
                search->setFocus();
            return search->hasFocus();
        }));
        pressIn(shownPanel, info.shortcut);
        EXPECT_EQ(started().toStdString(), names.toStdString());
    }
}

// Every item of the menu bar that shows a key runs when that key is pressed in the library window,
// a prompt selected there; a key shown without being bound (the editing keys, handled by the
// focused field) is bound to no other command of the window.
TEST(ShownKeys, EveryMenuItemRunsOnTheKeyItShows) {
    ShellFixture fixture;
    const qint64 id =
        fixture.service.addPrompt(fixture.userId, QJsonObject{{"title", "Greeting"}, {"prompt", "Say hi"}});
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    LibrarySplitView* library = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        library = window->findChild<LibrarySplitView*>();
        return library && library->promptList()->model()->rowCount() == 1;
    }));
    LibraryWindowState& state = library->controller().state();

    QList<QAction*> bound; // every command of the window that a key runs
    for (QAction* menu : window->menuBar()->actions())
        bound += menu->menu()->actions();
    bound += window->actions();
    const auto othersOn = [&](const QKeySequence& keys, const QAction* item) {
        QStringList others;
        for (const QAction* action : bound) {
            if (action != item && !action->isSeparator() && action->shortcuts().contains(keys))
                others << action->objectName();
        }
        return others;
    };

    int pressed = 0;
    for (QAction* menu : window->menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            const QStringList parts = item->text().split('\t');
            const QString shownText =
                parts.size() == 2 ? parts[1] : item->shortcut().toString(QKeySequence::NativeText);
            if (item->isSeparator() || shownText.isEmpty())
                continue;
            const QKeySequence shown = QKeySequence::fromString(shownText, QKeySequence::NativeText);
            SCOPED_TRACE((parts[0] + " " + shownText).toStdString());
            EXPECT_TRUE(othersOn(shown, item).isEmpty()) << othersOn(shown, item).join(", ").toStdString();
            // Quitting would end this program; the editing keys go to the focused field.
            if (item->shortcut().isEmpty() || item->objectName() == "Quit Cadrel") {
                EXPECT_TRUE(item->shortcut().isEmpty() || item->shortcut() == shown);
                continue;
            }
            EXPECT_EQ(item->shortcut(), shown);

            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            state.setSelectedPromptID(id);
            library->promptList()->list()->setFocus();
            ASSERT_TRUE(waitUntil([&] { return item->isEnabled(); }));
            QSignalSpy ran(item, &QAction::triggered);
            QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : window, shown);
            EXPECT_TRUE(waitUntil([&] { return ran.count() == 1; }, 5000));
            ++pressed;

            // What it opened goes again, and nothing it asked is answered.
            state.setCreatingNewPrompt(false);
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != window && top->isVisible())
                    top->close();
            }
            for (QWidget* sheet : library->findChildren<QDialog*>()) {
                if (sheet->isVisible())
                    sheet->close();
            }
            ASSERT_TRUE(waitUntil([&] {
                const auto visible = QApplication::topLevelWidgets();
                return std::none_of(visible.begin(), visible.end(),
                                    [&](QWidget* top) { return top != window && top->isVisible(); });
            }));
        }
    }
    EXPECT_GE(pressed, 12);

    // The command palette names its commands without keys: none to run another command.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    library->promptList()->list()->setFocus();
    QTest::keySequence(QApplication::focusWidget(), QKeySequence("Ctrl+K"));
    QWidget* palette = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (palette = library->presentedSheet(LibrarySheet::commandPalette)); }));
    auto* rows = palette->findChild<QListWidget*>();
    ASSERT_NE(rows, nullptr);
    int commands = 0;
    for (int row = 0; row < rows->count(); ++row) {
        const QListWidgetItem* item = rows->item(row);
        if (!item->data(Qt::UserRole).toString().startsWith("cmd:"))
            continue;
        ++commands;
        const QString shown =
            item->text() + ' ' + item->data(CommandPaletteRowDelegate::subtitleRole).toString();
        EXPECT_FALSE(shown.contains("Ctrl+")) << shown.toStdString();
    }
    EXPECT_GT(commands, 0);
    palette->close();
    EXPECT_FALSE(app.services()->libraryStore()->prompt(id)->isSoftDeleted());
}
