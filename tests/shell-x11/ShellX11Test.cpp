#include "app/common/AppWindows.h"
#include "app/library-model/LibraryScope.h"
#include "app/library-model/LibrarySheet.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/platform/LocalSingleInstance.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/DeepLinkHandler.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuBarRootView.h"
#include "app/shell/ServicesProvider.h"
#include "app/sidebar/SidebarRow.h"
#include "app/sidebar/SidebarTagChip.h"
#include "app/sidebar/SidebarView.h"
#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "tests/shell/ShellFixture.h"

#include "tests/support/LongTextProbe.h"
#include "tests/support/TrayHost.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Xdotool.h"
#include "theme/BrandLogo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::TrayHost;
using cadrel::test::waitUntil;

namespace {

QString cadrelProgram() {
    return QCoreApplication::applicationDirPath() + "/../app/CadrelMac";
}

// Runs a later start of the real program, which hands its request to this process and exits.
int runSecondStart(const QStringList& arguments) {
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(cadrelProgram(), arguments);
    if (!second.waitForStarted(10000))
        return -1;
    // The running instance is this test's event loop: keep it turning while the other start waits.
    QSignalSpy finished(&second, &QProcess::finished);
    if (!finished.wait(30000))
        return -2;
    return second.exitCode();
}

struct RunningInstance {
    ShellFixture fixture;
    LocalSingleInstance instance;
    std::unique_ptr<CadrelMacApp> app;

    RunningInstance() {
        EXPECT_EQ(instance.start(), SingleInstance::Role::primary);
        app = std::make_unique<CadrelMacApp>(fixture.options());
        QObject::connect(&instance, &SingleInstance::requestReceived, app.get(),
                         &CadrelMacApp::handleRequest);
    }
};

void setPrimarySelection(const QString& text) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "primary", "-i"});
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    // xclip stays in the background as the selection's owner; the foreground one returns.
    ASSERT_TRUE(xclip.waitForFinished(10000));
}

} // namespace

TEST(ShellX11, SecondStartForwardsALinkToTheRunningInstance) {
    ASSERT_TRUE(QFile::exists(cadrelProgram())) << cadrelProgram().toStdString();
    RunningInstance running;
    QSignalSpy activated(running.app->services()->deepLinks(), &DeepLinkHandler::activationRequested);
    EXPECT_EQ(runSecondStart({"cadrel://reset?token=from-second-start"}), 0);
    ASSERT_TRUE(waitUntil([&] {
        return running.app->services()->deepLinks()->pendingPasswordResetToken() ==
               QString("from-second-start");
    }));
    EXPECT_EQ(activated.count(), 1);
}

TEST(ShellX11, SaveSelectionCreatesADraftFromThePrimarySelection) {
    ASSERT_TRUE(QFile::exists(cadrelProgram()));
    RunningInstance running;
    running.fixture.signIn(*running.app->services());
    setPrimarySelection("Selected in another program");
    QSignalSpy saved(running.app->services()->servicesProvider(), &ServicesProvider::saved);
    EXPECT_EQ(runSecondStart({"--save-selection"}), 0);
    ASSERT_TRUE(saved.count() > 0 || saved.wait(15000));
    const QJsonArray prompts = running.fixture.service.prompts(running.fixture.userId);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().toObject()["prompt"].toString(), "Selected in another program");
    EXPECT_TRUE(prompts.first().toObject()["isDraft"].toBool());
}

// A shortcut bound to --save-selection learns from the exit status that nothing was saved: the
// start waits for the running instance's outcome instead of exiting 0 on delivery.
TEST(ShellX11, SaveSelectionExitsNonZeroWhenTheSaveFails) {
    ASSERT_TRUE(QFile::exists(cadrelProgram()));
    RunningInstance running;
    setPrimarySelection("Not saved");
    QCoro::waitFor(running.app->services()->auth()->bootstrap());
    EXPECT_EQ(runSecondStart({"--save-selection"}), 1) << "signed out";

    running.fixture.signIn(*running.app->services());
    running.fixture.service.failNext(1, 500, R"({"error":"Storage is full"})");
    EXPECT_EQ(runSecondStart({"--save-selection"}), 1) << "refused by the service";
    EXPECT_TRUE(running.fixture.service.prompts(running.fixture.userId).isEmpty());
    // Without a tray the running instance told the user in message boxes; they would take the
    // keyboard from the tests that follow.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(window))
            window->close();
    }
}

// A selection of 10 MB is handed over whole and saved; one too large to hand over is not dropped
// without a word: the start that asked exits non-zero and the running instance tells the user.
TEST(ShellX11, LargeSelectionsAreSavedAndOversizedOnesAreRefusedInWords) {
    ASSERT_TRUE(QFile::exists(cadrelProgram()));
    RunningInstance running;
    running.fixture.signIn(*running.app->services());
    const QString large = QString("A large selection. ").repeated(550'000);
    setPrimarySelection(large);
    QSignalSpy saved(running.app->services()->servicesProvider(), &ServicesProvider::saved);
    EXPECT_EQ(runSecondStart({"--save-selection"}), 0);
    ASSERT_TRUE(saved.count() > 0 || saved.wait(15000));
    const QJsonArray prompts = running.fixture.service.prompts(running.fixture.userId);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().toObject()["prompt"].toString(), large);

    QSignalSpy messages(running.app->services()->servicesProvider(), &ServicesProvider::userMessage);
    InstanceRequest oversized;
    oversized.saveSelection = true;
    oversized.selectionTooLarge = true;
    InstanceReply reply;
    QSignalSpy answered(&reply, &InstanceReply::finished);
    running.app->handleRequest(oversized, &reply);
    ASSERT_EQ(answered.count(), 1);
    const auto answer = answered.first().first().value<InstanceAnswer>();
    EXPECT_EQ(answer.status, InstanceAnswer::Status::failed);
    EXPECT_EQ(answer.message, ServicesProvider::tooLargeMessage);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.first().at(1).toString(), ServicesProvider::tooLargeMessage);
    EXPECT_EQ(running.fixture.service.prompts(running.fixture.userId).size(), 1);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(window))
            window->close();
    }
}

// The global chord reaches the application whichever window has the focus, and each press
// toggles the panel exactly once, also while a main window (whose menu shows the chord) is active.
TEST(ShellX11, GlobalChordTogglesThePanelOncePerPress) {
    ShellFixture fixture;
    auto options = fixture.options();
    options.makeHotKey = nullptr; // the real X11 key grab
    CadrelMacApp app(std::move(options));
    QuickPanelController* panel = app.services()->quickPanel();
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(app.commands()->action("Quick Panel")->shortcut().isEmpty());

    QSignalSpy toggles(panel, &QuickPanelController::isVisibleChanged);
    auto press = [] {
        QProcess xdotool;
        xdotool.start("xdotool", {"key", "ctrl+shift+space"});
        return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
    };
    ASSERT_TRUE(press());
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    EXPECT_FALSE(toggles.wait(300)); // no second toggle from the same press
    EXPECT_EQ(toggles.count(), 1);
    ASSERT_TRUE(press());
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    EXPECT_FALSE(toggles.wait(300));
    EXPECT_EQ(toggles.count(), 2);
}

// "Ctrl+?" is typed with Shift on most layouts; the X server's key must still reach the item.
TEST(ShellX11, KeyboardShortcutsItemAnswersCtrlQuestionMark) {
    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QSignalSpy triggered(app.commands()->action("Keyboard Shortcuts"), &QAction::triggered);
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "ctrl+question"});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    EXPECT_TRUE(triggered.count() > 0 || triggered.wait(5000));
}

// With a tray host on the display the application shows its tray icon, whose window reports the
// session's state.
TEST(ShellX11, TrayIconOpensTheMenuBarWindow) {
    TrayHost host;
    ASSERT_TRUE(host.start());

    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    app.start();
    ASSERT_NE(app.trayIcon(), nullptr);
    EXPECT_TRUE(app.trayIcon()->isVisible());
    // The tray and every window show the logo mark.
    EXPECT_EQ(app.trayIcon()->icon().pixmap(32).toImage(), cadrel::theme::BrandLogo::pixmap(32).toImage());
    EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage(),
              cadrel::theme::BrandLogo::pixmap(32).toImage());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    ASSERT_TRUE(waitUntil([&] { return !app.services()->auth()->isLoading(); }));

    app.toggleMenuBarWindow();
    MenuBarRootView* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<MenuBarRootView*>(widget))
            window = view;
    }
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->statusLabel()->text().endsWith("Not signed in"));
    app.toggleMenuBarWindow();
    EXPECT_FALSE(window->isVisible());

    // "Show menu bar item" hides and shows the icon at once; hidden, closing the last window quits.
    app.toggleMenuBarWindow();
    app.services()->appSettings()->setShowMenuBarItem(false);
    EXPECT_FALSE(app.trayIcon()->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    app.services()->appSettings()->setShowMenuBarItem(true);
    EXPECT_TRUE(app.trayIcon()->isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

// Choosing in the tray icon's window closes it, as a menu closes after a choice: an appearance
// (which takes effect) as well as a row.
TEST(ShellX11, TheTrayWindowClosesOnceSomethingIsChosenInIt) {
    TrayHost host;
    ASSERT_TRUE(host.start());
    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    app.start();
    ASSERT_TRUE(waitUntil([&] { return !app.services()->auth()->isLoading(); }));

    const auto openWindow = [&]() -> MenuBarRootView* {
        app.toggleMenuBarWindow();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* view = qobject_cast<MenuBarRootView*>(widget); view && view->isVisible())
                return view;
        }
        return nullptr;
    };
    const auto buttonTitled = [](QWidget* window, const QString& title) -> QPushButton* {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->isVisible() && (button->text() == title || button->objectName() == title))
                return button;
        }
        return nullptr;
    };
    const struct {
        const char* choice;
        AppearanceMode mode;
    } appearances[] = {{"Dark", AppearanceMode::dark}, {"Light", AppearanceMode::light}};
    for (const auto& [choice, mode] : appearances) {
        SCOPED_TRACE(choice);
        MenuBarRootView* window = openWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        QPushButton* button = buttonTitled(window, choice);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(app.services()->appSettings()->appearanceMode(), mode);
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    }

    MenuBarRootView* window = openWindow();
    ASSERT_NE(window, nullptr);
    QPushButton* library = buttonTitled(window, "Show Library");
    ASSERT_NE(library, nullptr);
    QTest::mouseClick(library, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget != window)
            widget->close();
    }
}

TEST(ShellX11, TrayIconStaysHiddenAtStartWhenTheSettingIsOff) {
    TrayHost host;
    ASSERT_TRUE(host.start());

    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    app.services()->appSettings()->setShowMenuBarItem(false);
    app.start();
    ASSERT_NE(app.trayIcon(), nullptr);
    EXPECT_FALSE(app.trayIcon()->isVisible());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

// Every key the Keyboard Shortcuts window lists for the library works there with a row selected.
TEST(ShellX11, ListedKeysWorkWithARowSelected) {
    ShellFixture fixture;
    const qint64 id = fixture.service.addPrompt(
        fixture.userId, QJsonObject{{"title", "Greeting"}, {"prompt", "Say hi to {{name}}"}});
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    LibrarySplitView* library = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        library = window->findChild<LibrarySplitView*>();
        return library && library->promptList()->model()->rowCount() == 1;
    }));
    library->controller().state().setSelectedPromptID(id);
    library->promptList()->list()->setFocus();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, key, modifiers);
    };
    const auto stored = [&] { return app.services()->libraryStore()->prompt(id); };

    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return stored()->favorite(); })) << "Ctrl+D";
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return stored()->pinned(); })) << "Ctrl+P";

    QApplication::clipboard()->clear();
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return QApplication::clipboard()->text() == "Say hi to {{name}}"; }))
        << "Ctrl+Return";

    const int requests = fixture.service.requestCount();
    press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return fixture.service.requestCount() > requests; })) << "Ctrl+R";

    press(Qt::Key_Slash, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return library->presentedSheet(LibrarySheet::shortcutsHelp) != nullptr; }))
        << "Ctrl+/";
    library->presentedSheet(LibrarySheet::shortcutsHelp)->close();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return library->presentedSheet(LibrarySheet::commandPalette) != nullptr; }))
        << "Ctrl+K";
    library->presentedSheet(LibrarySheet::commandPalette)->close();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    library->promptList()->list()->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return library->promptList()->searchField()->hasFocus(); })) << "Ctrl+F";

    press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && AppWindows::identifier(top) == AppWindows::promptDetailWindowId)
                return true;
        }
        return false;
    })) << "Ctrl+Shift+O";
}

// A search pasted longer than a line edit keeps by default (32,767 characters) is searched whole:
// only the prompt holding all of it is listed, not the one holding only its first 32,767.
TEST(ShellX11, PastedLongSearchIsSearchedWhole) {
    ShellFixture fixture;
    const QString pasted = cadrel::test::unbrokenText(40000);
    const qint64 whole = fixture.service.addPrompt(
        fixture.userId, QJsonObject{{"title", "Whole"}, {"prompt", "Before it. " + pasted + " After it."}});
    fixture.service.addPrompt(fixture.userId,
                              QJsonObject{{"title", "Cut"}, {"prompt", pasted.left(32767) + " and no more"}});
    fixture.service.addPrompt(fixture.userId, QJsonObject{{"title", "Other"}, {"prompt", "Something else"}});
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    LibrarySplitView* library = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        library = window->findChild<LibrarySplitView*>();
        return library && library->promptList()->model()->rowCount() == 3;
    }));
    QLineEdit* search = library->promptList()->searchField();
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
    QApplication::clipboard()->setText(pasted);
    ASSERT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == pasted; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);

    PromptListModel* rows = library->promptList()->model();
    ASSERT_TRUE(waitUntil([&] { return library->controller().state().searchQuery() == pasted; }))
        << "searched " << library->controller().state().searchQuery().size() << " characters";
    ASSERT_TRUE(waitUntil([&] { return rows->rowCount() == 1; })) << rows->rowCount() << " rows";
    EXPECT_EQ(rows->promptAt(0)->id(), whole);
    EXPECT_EQ(search->text(), pasted);
}

namespace {

// True when the widget is drawn whole: no ancestor clips any part of it.
// Whole inside every ancestor up to its window, so nothing of it is clipped away. (Not the visible
// region: that also leaves out whatever opaque children of the widget paint over it.)
bool shownWhole(const QWidget* widget) {
    if (!widget->isVisible())
        return false;
    QRect area = widget->rect();
    for (const QWidget* child = widget; !child->isWindow(); child = child->parentWidget()) {
        area.translate(child->pos());
        if (!child->parentWidget()->rect().contains(area))
            return false;
    }
    return true;
}

LibrarySplitView* shownLibrary(MainWindow* window) {
    LibrarySplitView* library = nullptr;
    waitUntil([&] {
        library = window->findChild<LibrarySplitView*>();
        return library && library->isVisible() && library->promptList()->model()->rowCount() > 0;
    });
    return library;
}

} // namespace

// At the first start's size the three columns show their content whole, and the window cannot be
// made smaller than that content; a restart brings the window back where and as large as it was.
TEST(ShellX11, MainWindowFitsItsContentAndComesBackAsLeft) {
    ShellFixture fixture;
    const qint64 id = fixture.service.addPrompt(
        fixture.userId,
        QJsonObject{{"title", "A prompt with a rather long title to show in the detail column"},
                    {"prompt", "Say hi to {{name}}" + QString("\nand more").repeated(80)},
                    {"outputType", "markdown"}});
    QRect left;
    {
        CadrelMacApp app(fixture.options());
        fixture.signIn(*app.services());
        MainWindow* window = app.openMainWindow();
        ASSERT_TRUE(window->isVisible());
        LibrarySplitView* library = shownLibrary(window);
        ASSERT_NE(library, nullptr);
        library->controller().state().setSelectedPromptID(id);
        QWidget* detail = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            detail = library->detailWidget();
            return detail && detail->objectName() == "promptDetailView" && detail->isVisible();
        }));
        QTest::qWait(0);
        // A long prompt makes nothing ask for more height than a screen has.
        EXPECT_LE(window->minimumSize().height(), 600);
        EXPECT_EQ(window->size(), MainWindow::defaultSize);
        EXPECT_LE(window->minimumSize().width(), MainWindow::defaultSize.width());
        EXPECT_TRUE(shownWhole(detail))
            << detail->visibleRegion().boundingRect().width() << " of " << detail->width();
        // Rows fill the list's width: no sideways scrolling, no row cut off at the right.
        EXPECT_FALSE(library->promptList()->list()->horizontalScrollBar()->isVisible());
        const auto* newPrompt = window->findChild<QWidget*>("CreatePromptMenu");
        ASSERT_NE(newPrompt, nullptr);
        EXPECT_TRUE(shownWhole(newPrompt));
        // The long prompt scrolls the detail column; its actions still show whole beside the bar.
        const auto* actions = detail->findChild<QWidget*>("detailActionBar");
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(shownWhole(actions));

        // As narrow as the window allows (the columns' floors, within a small screen): the list's
        // controls show whole, and a detail that needs more than its column scrolls sideways there.
        EXPECT_LE(window->minimumSize().width(), 1024);
        window->resize(window->minimumSize());
        ASSERT_TRUE(waitUntil([&] { return window->size() == window->minimumSize(); }));
        QTest::qWait(0);
        const auto* column = window->findChild<QScrollArea*>("detailColumnScroll");
        ASSERT_NE(column, nullptr);
        EXPECT_TRUE(detail->width() >= detail->minimumSizeHint().width() ||
                    column->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(shownWhole(newPrompt));
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text() == "Command Palette") {
                EXPECT_TRUE(shownWhole(button));
            }
        }

        left = QRect(QPoint(40, 30), QSize(1180, 740));
        window->setGeometry(left);
        ASSERT_TRUE(waitUntil([&] { return window->geometry() == left; }))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
            << window->height();
        window->close();
    }
    CadrelMacApp restarted(fixture.options());
    MainWindow* window = restarted.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->geometry(), left);
}

// Secondary windows open over the main window, wholly on its screen, and Ctrl+W closes each.
TEST(ShellX11, SecondaryWindowsOpenOnScreenAndCloseWithCtrlW) {
    ShellFixture fixture;
    const qint64 id =
        fixture.service.addPrompt(fixture.userId, QJsonObject{{"title", "Greeting"}, {"prompt", "Hi"}});
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    MainWindow* window = app.openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The main window low on the screen: what opens from it still fits on the screen.
    window->move(window->screen()->availableGeometry().bottomRight() - QPoint(400, 300));

    const auto shownWindow = [](const char* className) -> QWidget* {
        QWidget* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->inherits(className))
                    found = top;
            }
            return found != nullptr;
        });
        return found;
    };
    const auto closesWithCtrlW = [](QPointer<QWidget> secondary) {
        secondary->activateWindow();
        if (!QTest::qWaitForWindowActive(secondary))
            return false;
        QTest::keyClick(secondary, Qt::Key_W, Qt::ControlModifier);
        return waitUntil([&] { return !secondary || !secondary->isVisible(); });
    };

    app.openSettings();
    QWidget* settings = shownWindow("cadrel::app::SettingsWindow");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->screen()->availableGeometry().contains(settings->frameGeometry()));
    EXPECT_TRUE(closesWithCtrlW(settings)) << "Settings";

    app.openPromptDetail(id);
    QPointer<QWidget> prompt = shownWindow("cadrel::app::PromptDetailWindow");
    ASSERT_FALSE(prompt.isNull());
    EXPECT_TRUE(prompt->screen()->availableGeometry().contains(prompt->frameGeometry()));
    EXPECT_TRUE(closesWithCtrlW(prompt)) << "prompt window";
    EXPECT_TRUE(window->isVisible()) << "the main window stays";
}

// A tag far longer than the sidebar is wide: the sidebar keeps its width and shows its rows whole
// (the smart lists' counts at their right edge), the tag's chip ends in "…" within the sidebar and
// names the whole tag in its tooltip, and a click on it filters by the whole tag.
TEST(ShellX11, ALongTagIsShortenedInTheSidebarAndStillFiltersByItsWholeName) {
    const QString longTag = QStringLiteral("a-very-long-tag-name-that-goes-on-and-on-and-on");
    ShellFixture fixture;
    fixture.service.addPrompt(fixture.userId, QJsonObject{{"title", "Tagged"},
                                                          {"prompt", "Body"},
                                                          {"favorite", true},
                                                          {"tags", QJsonArray{longTag, "short"}}});
    fixture.service.addPrompt(fixture.userId, QJsonObject{{"title", "Other"}, {"prompt", "Body"}});
    CadrelMacApp app(fixture.options());
    fixture.signIn(*app.services());
    MainWindow* window = app.openMainWindow();
    window->resize(1024, 700);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    LibrarySplitView* library = shownLibrary(window);
    ASSERT_NE(library, nullptr);
    auto* sidebar = library->findChild<SidebarView*>();
    ASSERT_NE(sidebar, nullptr);
    SidebarTagChip* chip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SidebarTagChip* each : sidebar->tagChips()) {
            if (each->tag() == longTag && each->isVisible())
                chip = each;
        }
        return chip != nullptr && sidebar->scopeRow(LibraryScope::all)->countText() == "2";
    }));
    QTest::qWait(0);

    EXPECT_LE(sidebar->width(), 280);
    for (LibraryScope scope : {LibraryScope::all, LibraryScope::favorites}) {
        SidebarRow* row = sidebar->scopeRow(scope);
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->countText().isEmpty());
        EXPECT_TRUE(shownWhole(row)) << "row " << int(scope) << " of width " << row->width()
                                     << " in a sidebar of " << sidebar->width();
    }
    EXPECT_TRUE(shownWhole(chip)) << chip->width() << " in a sidebar of " << sidebar->width();
    EXPECT_TRUE(chip->isShortened());
    EXPECT_TRUE(chip->shownText().endsWith(QChar(0x2026))) << chip->shownText().toStdString();
    EXPECT_TRUE(chip->shownText().startsWith("#a-very-long")) << chip->shownText().toStdString();
    for (SidebarTagChip* each : sidebar->tagChips()) {
        if (each->tag() == "short") {
            EXPECT_FALSE(each->isShortened());
            EXPECT_TRUE(shownWhole(each));
        }
    }

    // Hovered, the chip names the whole tag.
    const QPoint at = chip->mapToGlobal(chip->rect().center());
    cadrel::test::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    ASSERT_TRUE(waitUntil([] { return QToolTip::isVisible(); }, 20000));
    QTextDocument tip;
    tip.setHtml(QToolTip::text());
    EXPECT_TRUE(tip.toPlainText().contains("#" + longTag)) << tip.toPlainText().toStdString();

    // Clicked, it filters by the whole tag.
    cadrel::test::xdotool({"click", "1"});
    ASSERT_TRUE(
        waitUntil([&] { return library->controller().state().searchQuery() == "#" + longTag; }, 20000))
        << library->controller().state().searchQuery().toStdString();
    ASSERT_TRUE(waitUntil([&] { return library->promptList()->model()->rowCount() == 1; }, 20000));
    EXPECT_EQ(library->promptList()->model()->index(0, 0).data().toString(), "Tagged");
}

// Without a window manager nothing is activated when a sheet closes: the menus act on the library
// window again as soon as the sheet is gone, with no click on the window first.
TEST(ShellX11, MenusComeBackWhenASheetClosesWithoutAWindowManager) {
    ShellFixture fixture;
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
    QAction* newPrompt = nullptr;
    for (QAction* menu : window->menuBar()->actions()) {
        for (QAction* action : menu->menu() ? menu->menu()->actions() : QList<QAction*>{}) {
            if (action->objectName() == QStringLiteral("New Prompt"))
                newPrompt = action;
        }
    }
    ASSERT_NE(newPrompt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return newPrompt->isEnabled(); }));

    library->promptList()->list()->setFocus();
    QTest::keyClick(library->promptList()->list(), Qt::Key_Slash, Qt::ControlModifier);
    QPointer<QWidget> sheet;
    ASSERT_TRUE(waitUntil([&] { return (sheet = library->presentedSheet(LibrarySheet::shortcutsHelp)); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    ASSERT_TRUE(waitUntil([&] { return !newPrompt->isEnabled(); })) << "the sheet is what the menus act on";
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return newPrompt->isEnabled(); }));
}
