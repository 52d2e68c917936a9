#include "app/platform/LocalSingleInstance.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/shell/AppCommands.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/DeepLinkHandler.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuBarRootView.h"
#include "app/shell/ServicesProvider.h"
#include "core/api/AuthService.h"
#include "tests/shell/ShellFixture.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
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
    QProcess trayer;
    trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request"});
    ASSERT_TRUE(trayer.waitForStarted(10000));
    struct Stop {
        QProcess& process;
        ~Stop() {
            process.kill();
            process.waitForFinished(5000);
        }
    } stop{trayer};
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

    ShellFixture fixture;
    CadrelMacApp app(fixture.options());
    app.start();
    ASSERT_NE(app.trayIcon(), nullptr);
    EXPECT_TRUE(app.trayIcon()->isVisible());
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
}
