#include "app/platform/LocalSingleInstance.h"
#include "app/platform/X11DesktopWindows.h"
#include "app/quickpanel/QuickPanelController.h"
#include "app/quickpanel/QuickPanelModel.h"
#include "app/quickpanel/QuickPanelWindow.h"
#include "app/shell/CadrelMacApp.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace cadrel;
using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;

namespace {

QString cadrelProgram() {
    return QCoreApplication::applicationDirPath() + "/../app/CadrelMac";
}

// Runs a tool while this test's event loop keeps turning (it may ask this process for the
// clipboard); returns its standard output, trimmed.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return "<not started>";
    QSignalSpy finished(&process, &QProcess::finished);
    if (process.state() != QProcess::NotRunning && !finished.wait(30000))
        return "<timed out>";
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString focusedWindow() {
    return run("xdotool", {"getwindowfocus"});
}

// Another program's window with the keyboard focus.
struct OtherWindow {
    QProcess process;
    QString id;

    OtherWindow() {
        process.start("xmessage", {"-name", "cadrel-other", "-geometry", "300x100+10+10", "Another program"});
        process.waitForStarted(10000);
        waitUntil([&] {
            id = run("xdotool", {"search", "--classname", "cadrel-other"}).section('\n', 0, 0);
            return !id.isEmpty();
        });
        run("xdotool", {"windowfocus", "--sync", id});
    }
    ~OtherWindow() {
        process.kill();
        process.waitForFinished(5000);
    }
};

struct RunningApp {
    ShellFixture fixture;
    LocalSingleInstance instance;
    std::unique_ptr<CadrelMacApp> app;

    RunningApp() {
        fixture.service.addPrompt(
            fixture.userId, {{"title", "Weekly greeting"}, {"prompt", "Hello {{name}}, have a good week."}});
        fixture.service.addPrompt(fixture.userId,
                                  {{"title", "Release notes"}, {"prompt", "Summarise the changes."}});
        EXPECT_EQ(instance.start(), SingleInstance::Role::primary);
        auto options = fixture.options();
        options.makeHotKey = nullptr; // the real X11 key grab
        app = std::make_unique<CadrelMacApp>(std::move(options));
        QObject::connect(&instance, &SingleInstance::requestReceived, app.get(),
                         &CadrelMacApp::handleRequest);
        fixture.signIn(*app->services());
        QCoro::waitFor(app->services()->sync()->pullDeltas());
    }

    QuickPanelController& panel() { return *app->services()->quickPanel(); }
};

} // namespace

// From another program: the chord shows the panel, typing finds the prompt, Return fills its
// variable, the filled text is on the clipboard, the panel hides and the other window has the
// focus again.
TEST(QuickPanelX11, ChordFindsFillsCopiesAndHandsFocusBack) {
    RunningApp running;
    ASSERT_EQ(running.app->services()->libraryStore()->allPrompts().size(), 2);
    OtherWindow other;
    ASSERT_FALSE(other.id.isEmpty());
    ASSERT_EQ(focusedWindow(), other.id);

    run("xdotool", {"key", "ctrl+shift+space"});
    ASSERT_TRUE(waitUntil([&] { return running.panel().isVisible(); }));
    QuickPanelWindow* window = running.panel().panel();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(running.panel().previousWindow(), other.id.toULongLong());

    run("xdotool", {"type", "--delay", "20", "weekly"});
    ASSERT_TRUE(waitUntil([&] { return running.panel().model().query() == "weekly"; }));
    run("xdotool", {"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return running.panel().model().fillPromptID().has_value(); }));
    QTest::qWait(200); // the form focuses its first input 0.04 s after it appears
    run("xdotool", {"type", "--delay", "20", "Ada"});
    run("xdotool", {"key", "Return"});

    ASSERT_TRUE(waitUntil([&] { return !running.panel().isVisible(); }));
    EXPECT_EQ(run("xclip", {"-o", "-selection", "clipboard"}), "Hello Ada, have a good week.");
    ASSERT_TRUE(waitUntil([&] { return focusedWindow() == other.id; }));
}

// Desktops without a global key grab bind a shortcut to `CadrelMac --quick-panel`.
TEST(QuickPanelX11, QuickPanelOptionTogglesTheRunningInstance) {
    ASSERT_TRUE(QFile::exists(cadrelProgram()));
    RunningApp running;
    auto secondStart = [] {
        QProcess second;
        second.start(cadrelProgram(), {"--quick-panel"});
        if (!second.waitForStarted(10000))
            return -1;
        QSignalSpy finished(&second, &QProcess::finished);
        if (second.state() != QProcess::NotRunning && !finished.wait(30000))
            return -2;
        return second.exitCode();
    };
    EXPECT_EQ(secondStart(), 0);
    ASSERT_TRUE(waitUntil([&] { return running.panel().isVisible(); }));
    EXPECT_EQ(secondStart(), 0);
    ASSERT_TRUE(waitUntil([&] { return !running.panel().isVisible(); }));
}

// The panel is kept off taskbars and pagers.
TEST(QuickPanelX11, PanelAsksToStayOffTaskbarsAndPagers) {
    RunningApp running;
    running.panel().show();
    QuickPanelWindow* window = running.panel().panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QString state = run("xprop", {"-id", QString::number(window->winId()), "_NET_WM_STATE"});
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_PAGER")) << state.toStdString();
    EXPECT_TRUE(state.contains("_NET_WM_STATE_ABOVE")) << state.toStdString();
}

// "Copy then paste": the keys typed through XTEST reach the focused field as if the user typed them.
TEST(QuickPanelX11, TypedPasteReachesTheFocusedField) {
    QLineEdit field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    QGuiApplication::clipboard()->setText("pasted by the panel");
    X11DesktopWindows desktop;
    desktop.typePaste();
    EXPECT_TRUE(waitUntil([&] { return field.text() == "pasted by the panel"; }));
}
