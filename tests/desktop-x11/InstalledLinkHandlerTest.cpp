#include "app/platform/LocalSingleInstance.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/DeepLinkHandler.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cadrel::app;
using cadrel::test::ShellFixture;
using cadrel::test::waitUntil;

namespace {

struct Finished {
    int exitCode = -1;
    QString output;
};

Finished run(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
             int timeoutMs = 120'000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10'000))
        return {-1, program + QStringLiteral(" did not start")};
    // The event loop keeps turning: the running instance under test answers from it.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs))
        return {-2, program + QStringLiteral(" did not finish")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3,
            QString::fromLocal8Bit(process.readAll())};
}

// The Debian package built from this build folder and unpacked into `root`, as dpkg would install it.
void installPackage(const QString& root) {
    QTemporaryDir packages;
    const Finished packed = run(QStringLiteral(CADREL_CPACK), {"-G", "DEB", "-B", packages.path(), "--config",
                                                               CADREL_BUILD_DIR "/CPackConfig.cmake"});
    ASSERT_EQ(packed.exitCode, 0) << packed.output.toStdString();
    const QStringList debs = QDir(packages.path()).entryList({"cadrel_*.deb"});
    ASSERT_EQ(debs.size(), 1) << packed.output.toStdString();
    const Finished unpacked = run("dpkg-deb", {"-x", QDir(packages.path()).filePath(debs.first()), root});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output.toStdString();
}

} // namespace

// After installing the package, a cadrel:// link opened through the desktop (xdg-open, as a browser
// does at the end of a sign-in or a password reset) starts the installed program, which hands the
// link to the running application.
TEST(InstalledDesktopIntegration, XdgOpenOfACadrelLinkReachesTheRunningApplication) {
    QTemporaryDir root;
    installPackage(root.path());
    if (::testing::Test::HasFatalFailure())
        return;
    const QString usr = root.filePath("usr");
    for (const char* file :
         {"bin/CadrelMac", "share/applications/cadrel.desktop",
          "share/icons/hicolor/scalable/apps/cadrel.svg", "share/icons/hicolor/48x48/apps/cadrel.png",
          "share/metainfo/com.cadrel.Cadrel.metainfo.xml"})
        ASSERT_TRUE(QFile::exists(usr + '/' + file)) << file;
    const Finished registered = run("update-desktop-database", {usr + "/share/applications"});
    ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();

    // A desktop of its own: the unpacked package first in the data folders and on PATH, no desktop
    // environment (xdg-open's generic handler lookup), the test's private XDG data home.
    QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    desktop.insert("XDG_DATA_DIRS", usr + "/share:/usr/share");
    desktop.insert("PATH", usr + "/bin:" + desktop.value("PATH"));
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "BROWSER"})
        desktop.remove(name);
    const Finished handler = run("xdg-mime", {"query", "default", "x-scheme-handler/cadrel"}, desktop);
    EXPECT_EQ(handler.output.trimmed(), "cadrel.desktop");

    ShellFixture fixture;
    LocalSingleInstance instance;
    ASSERT_EQ(instance.start(), SingleInstance::Role::primary);
    CadrelMacApp app(fixture.options());
    QObject::connect(&instance, &SingleInstance::requestReceived, &app, &CadrelMacApp::handleRequest);

    const Finished opened = run("xdg-open", {"cadrel://reset?token=x"}, desktop);
    EXPECT_EQ(opened.exitCode, 0) << opened.output.toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return app.services()->deepLinks()->pendingPasswordResetToken() == QString("x"); }, 30'000));
}
