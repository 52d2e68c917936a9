#include "app/auth/AuthView.h"
#include "app/library-model/LibraryScope.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/LibrarySplitView.h"
#include "app/library/LibraryWindowController.h"
#include "app/library/PromptListModel.h"
#include "app/library/PromptListView.h"
#include "app/platform/LocalSingleInstance.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "core/models/Prompt.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LongTextProbe.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;
using Content = RootViewModel::Content;

namespace {

QString shareProgram() {
    return QCoreApplication::applicationDirPath() + "/../share-extension/CadrelShareExtension";
}

// Starting programs under Xvfb with a keyring is slow on a loaded machine.
constexpr int kWaitMs = 30'000;

QString xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(10'000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The application as a user runs it: the real service graph, its token in the session's keyring
// (this test runs inside a private Secret Service), on the X server.
struct RunningApplication {
    ShellFixture fixture;
    LocalSingleInstance instance;
    std::unique_ptr<CadrelMacApp> app;
    MainWindow* window = nullptr;

    RunningApplication() {
        cadrel::core::KeychainHelper::deleteToken();
        EXPECT_EQ(instance.start(), SingleInstance::Role::primary);
        RootServices::Options options = fixture.options();
        options.makeTokenStore = {}; // the keyring
        app = std::make_unique<CadrelMacApp>(std::move(options));
        window = app->openMainWindow();
    }

    void signInThroughTheScreen() {
        ASSERT_TRUE(
            waitUntil([&] { return window->rootView()->model()->content() == Content::signIn; }, kWaitMs));
        auto* screen = qobject_cast<AuthView*>(window->rootView()->content());
        ASSERT_TRUE(screen);
        QLineEdit* identifier = field(screen, "Email or username");
        QLineEdit* password = field(screen, "Password");
        ASSERT_TRUE(identifier && password);
        QTest::keyClicks(identifier, ShellFixture::userName);
        QTest::keyClicks(password, ShellFixture::password);
        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(
            waitUntil([&] { return window->rootView()->model()->content() == Content::library; }, kWaitMs));
    }

    PromptListView* library() const { return window->findChild<PromptListView*>(); }
    // As choosing "Drafts" among the sidebar's smart lists does.
    void showDrafts() const {
        window->findChild<LibrarySplitView*>()->controller().state().setSelectedScope(LibraryScope::drafts);
    }

    static QLineEdit* field(QWidget* root, const QString& placeholder) {
        for (QLineEdit* edit : root->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->placeholderText() == placeholder)
                return edit;
        return nullptr;
    }
};

// The share program started from a terminal: "echo hello | CadrelShareExtension -".
struct ShareRun {
    QProcess process;
    QString window;

    explicit ShareRun(const QByteArray& standardInput, const QStringList& arguments = {"-"}) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(shareProgram(), arguments);
        EXPECT_TRUE(process.waitForStarted(10'000));
        process.write(standardInput);
        process.closeWriteChannel();
    }

    bool waitForSheet() {
        return waitUntil(
            [&] {
                window =
                    xdotool({"search", "--onlyvisible", "--name", "^Save to Cadrel$"}).section('\n', 0, 0);
                return !window.isEmpty();
            },
            kWaitMs);
    }

    // Keys go to the sheet as a user's would. Return is pressed until the program ends: Save stays
    // off until the text has arrived and while the request runs, so extra presses do nothing.
    bool pressUntilFinished(const QString& key) {
        return waitUntil(
            [&] {
                if (process.state() == QProcess::NotRunning)
                    return true;
                press(key);
                return process.waitForFinished(300);
            },
            kWaitMs);
    }

    void press(const QString& key) {
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", key});
    }

    int exitCode() const { return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1; }
};

// What the share program sent; the application keeps talking to the same service meanwhile.
QList<cadrel::test::FakeRequest> sharedRequests(const cadrel::test::FakeService& service) {
    QList<cadrel::test::FakeRequest> sent;
    for (const cadrel::test::FakeRequest& request : service.requests())
        if (request.header("User-Agent").startsWith("CadrelMacShareExtension/"))
            sent.append(request);
    return sent;
}

} // namespace

TEST(ShareEndToEnd, ATerminalShareReachesTheServiceAndTheApplicationsLibrary) {
    ASSERT_TRUE(QFile::exists(shareProgram())) << shareProgram().toStdString();
    RunningApplication running;
    running.signInThroughTheScreen();
    ASSERT_TRUE(cadrel::core::KeychainHelper::loadToken());
    PromptListView* library = running.library();
    ASSERT_TRUE(library);
    running.showDrafts();
    ASSERT_EQ(library->model()->rowCount(), 0);

    ShareRun share("hello\n");
    ASSERT_TRUE(share.waitForSheet());
    ASSERT_TRUE(share.pressUntilFinished("Return"));
    EXPECT_EQ(share.exitCode(), 0);

    const QJsonArray prompts = running.fixture.service.prompts(running.fixture.userId);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0)["title"], "Saved from share");
    EXPECT_EQ(prompts.at(0)["prompt"], "hello\n");
    EXPECT_TRUE(prompts.at(0)["isDraft"].toBool());
    const QList<cadrel::test::FakeRequest> sent = sharedRequests(running.fixture.service);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().method, "POST");
    EXPECT_EQ(sent.first().path, "/api/prompts");
    EXPECT_EQ(sent.first().header("X-App-Platform"), "macos");

    // The application sees it at its next pull.
    QTest::mouseClick(library->syncButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return library->model()->rowCount() == 1; }, kWaitMs));
    EXPECT_EQ(library->model()->promptAt(0)->title(), "Saved from share");
}

// "echo hi | CadrelShareExtension": text piped in is shared without naming standard input.
TEST(ShareEndToEnd, TextPipedWithoutADashIsShared) {
    ASSERT_TRUE(QFile::exists(shareProgram()));
    RunningApplication running;
    running.signInThroughTheScreen();

    ShareRun share("hi\n", {});
    ASSERT_TRUE(share.waitForSheet());
    ASSERT_TRUE(share.pressUntilFinished("Return"));
    EXPECT_EQ(share.exitCode(), 0);
    const QJsonArray prompts = running.fixture.service.prompts(running.fixture.userId);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.at(0)["prompt"], "hi\n");
}

// Outside text as it comes: a megabyte of base64 on one line, piped in, is shown and the sheet
// answers its keys at once; it is saved exactly as shared.
TEST(ShareEndToEnd, AOneLineMegabyteIsShownAndSavedExactly) {
    ASSERT_TRUE(QFile::exists(shareProgram()));
    RunningApplication running;
    running.signInThroughTheScreen();

    const QByteArray shared = cadrel::test::unbrokenText(1024 * 1024).toLatin1();
    ShareRun share(shared);
    ASSERT_TRUE(share.waitForSheet());
    ASSERT_TRUE(share.pressUntilFinished("Return"));
    EXPECT_EQ(share.exitCode(), 0);
    const QJsonArray prompts = running.fixture.service.prompts(running.fixture.userId);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0)["prompt"].toString() == QString::fromLatin1(shared));
}

TEST(ShareEndToEnd, CancelExitsWithOneAndSendsNothing) {
    ASSERT_TRUE(QFile::exists(shareProgram()));
    RunningApplication running;
    running.signInThroughTheScreen();

    ShareRun share("never saved\n");
    ASSERT_TRUE(share.waitForSheet());
    ASSERT_TRUE(share.pressUntilFinished("Escape"));
    EXPECT_EQ(share.exitCode(), 1);
    EXPECT_TRUE(sharedRequests(running.fixture.service).isEmpty());
}

TEST(ShareEndToEnd, SignedOutASaveSendsNothing) {
    ASSERT_TRUE(QFile::exists(shareProgram()));
    RunningApplication running;
    running.signInThroughTheScreen();
    running.app->services()->auth()->logout();
    ASSERT_FALSE(cadrel::core::KeychainHelper::loadToken());

    ShareRun share("hello\n");
    ASSERT_TRUE(share.waitForSheet());
    for (int press = 0; press < 3; ++press) {
        share.press("Return");
        EXPECT_FALSE(share.process.waitForFinished(300)); // "Session expired" keeps the sheet up
    }
    EXPECT_TRUE(sharedRequests(running.fixture.service).isEmpty());
    ASSERT_TRUE(share.pressUntilFinished("Escape"));
    EXPECT_EQ(share.exitCode(), 1);
}
