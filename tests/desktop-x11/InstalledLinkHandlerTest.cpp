#include "app/platform/LocalSingleInstance.h"
#include "app/shell/CadrelMacApp.h"
#include "app/shell/DeepLinkHandler.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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

// Packing and checking the package have no bound of their own (-1): with a sanitizer build's large
// binaries on a loaded machine they take minutes, and the test runner's own limit stops a hang.
constexpr int untilDone = -1;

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

// The Debian package built from this build folder, made once for all tests, and unpacked into a
// folder as dpkg would install it.
class InstalledPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        packages = new QTemporaryDir;
        root = new QTemporaryDir;
        const Finished packed =
            run(QStringLiteral(CADREL_CPACK),
                {"-G", "DEB", "-B", packages->path(), "--config", CADREL_BUILD_DIR "/CPackConfig.cmake"},
                QProcessEnvironment::systemEnvironment(), untilDone);
        packOutput = packed.output;
        const QStringList debs = QDir(packages->path()).entryList({"cadrel_*.deb"});
        if (packed.exitCode != 0 || debs.size() != 1)
            return;
        deb = QDir(packages->path()).filePath(debs.first());
        const Finished unpacked = run("dpkg-deb", {"-x", deb, root->path()});
        packOutput += unpacked.output;
        if (unpacked.exitCode != 0)
            deb.clear();
    }
    static void TearDownTestSuite() {
        delete root;
        delete packages;
    }
    void SetUp() override { ASSERT_FALSE(deb.isEmpty()) << packOutput.toStdString(); }

    static QString usr() { return root->filePath("usr"); }

    static inline QTemporaryDir* packages = nullptr;
    static inline QTemporaryDir* root = nullptr;
    static inline QString deb;
    static inline QString packOutput;
};

// Every MIME type the installed desktop files declare.
QStringList declaredMimeTypes(const QString& applications) {
    QStringList types;
    for (const QString& name : QDir(applications).entryList({"*.desktop"})) {
        QFile file(QDir(applications).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("MimeType="))
                types += QString::fromUtf8(line.mid(9)).split(';', Qt::SkipEmptyParts);
        }
    }
    return types;
}

} // namespace

// After installing the package, a cadrel:// link opened through the desktop (xdg-open, as a browser
// does at the end of a sign-in or a password reset) starts the installed program, which hands the
// link to the running application.
TEST_F(InstalledPackage, XdgOpenOfACadrelLinkReachesTheRunningApplication) {
    const QString usr = InstalledPackage::usr();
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

// Installing Cadrel never changes which program opens a file type: on a desktop where nothing else
// claims plain text, the share program must still not become its default.
TEST_F(InstalledPackage, NoFileTypeGetsCadrelAsItsDefault) {
    QTemporaryDir clean;
    const QString applications = clean.filePath("share/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    for (const QString& name : QDir(usr() + "/share/applications").entryList({"*.desktop"}))
        ASSERT_TRUE(QFile::copy(usr() + "/share/applications/" + name, applications + '/' + name));
    const Finished registered = run("update-desktop-database", {applications});
    ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();

    QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    desktop.insert("XDG_DATA_HOME", clean.filePath("share"));
    desktop.insert("XDG_DATA_DIRS", clean.filePath("share"));
    desktop.insert("XDG_CONFIG_HOME", clean.filePath("config"));
    desktop.insert("XDG_CONFIG_DIRS", clean.filePath("config"));
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        desktop.remove(name);
    QStringList types = declaredMimeTypes(applications);
    types.removeAll("x-scheme-handler/cadrel"); // Cadrel's own links are Cadrel's to open
    types << "text/plain"
          << "text/markdown"
          << "application/json";
    for (const QString& type : types) {
        const Finished query = run("xdg-mime", {"query", "default", type}, desktop);
        EXPECT_FALSE(query.output.contains("cadrel"))
            << type.toStdString() << ": " << query.output.toStdString();
    }
    // The URL scheme still reaches the application.
    EXPECT_EQ(run("xdg-mime", {"query", "default", "x-scheme-handler/cadrel"}, desktop).output.trimmed(),
              "cadrel.desktop");
}

// The package meets Debian's rules: lintian finds no error and no warning (where it is installed).
TEST_F(InstalledPackage, PassesLintian) {
    if (QStandardPaths::findExecutable("lintian").isEmpty())
        GTEST_SKIP() << "lintian is not installed";
    const Finished checked = run("lintian", {"--fail-on", "error,warning", deb},
                                 QProcessEnvironment::systemEnvironment(), untilDone);
    EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
    for (const char* file : {"share/man/man1/CadrelMac.1.gz", "share/man/man1/CadrelShareExtension.1.gz",
                             "share/doc/cadrel/copyright", "share/doc/cadrel/changelog.Debian.gz"})
        EXPECT_TRUE(QFile::exists(usr() + '/' + file)) << file;
}
