// Every place that shows a key for one of the ways to start a prompt (the File menu, the New Prompt
// menu beside the library's button, the Keyboard Shortcuts window, the tray window and the Quick
// Panel) shows the key that, pressed where it is shown, starts what the label names.
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListView.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelSearch.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuBarRootView.h"
#include "app/shell/RootServices.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"
#include "theme/LongLineEdit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;

namespace {

// A tray host on the display (trayer), stopped when the test ends.
struct TrayHost {
    QProcess trayer;
    bool start() {
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request"});
        return trayer.waitForStarted(10000) &&
               waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    }
    ~TrayHost() {
        trayer.kill();
        trayer.waitForFinished(5000);
    }
};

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
