// A session bus with no Secret Service at all (none running, none the bus could start): the
// screens say so in those words, and a sign-out promises nothing of a keyring that is not there.
#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "tests/keyring-timeout/StartedApplication.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using cadrel::core::KeychainHelper;
using cadrel::test::StartedApplication;
using cadrel::test::waitUntil;
using Content = cadrel::app::RootViewModel::Content;

namespace {

// A private session bus that knows no service to start: nothing owns the Secret Service's name
// and nothing will. Set up before any keyring call of the process, as SilentKeyringBus is.
class BareSessionBus {
public:
    // A step that fails returns early and leaves m_ready false, so a test has to check ready()
    // before it relies on the bus.
    BareSessionBus() {
        const QString config = m_dir.filePath("session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // No service directory is named here, so the daemon has nothing it could start on demand
        // when the keyring's name is called.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        // With --nofork the daemon stays the direct child of QProcess, so kill() reaches it. Its
        // printed address is awaited because clients cannot find the bus without it.
        m_daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        if (!m_daemon.waitForStarted() || !waitUntil([this] { return m_daemon.canReadLine(); }))
            return;
        m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_daemon.readLine().trimmed());
        m_ready = true;
    }
    ~BareSessionBus() {
        // Waiting after the kill makes sure the process has ended before QProcess is destroyed.
        m_daemon.kill();
        m_daemon.waitForFinished();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
    }
    bool ready() const { return m_ready; }

private:
    // Declared before the daemon and so destroyed after it: the directory holding the
    // configuration outlasts the process.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QByteArray m_previousAddress;
    bool m_ready = false;
};

} // namespace

TEST(NoSecretService, TheScreensSayNoKeyringIsRunningAndASignOutPromisesNothingOfIt) {
    BareSessionBus bus;
    ASSERT_TRUE(bus.ready());
    // The time-out is set by a static call and not on an object, so the default is put in place
    // here whatever ran before.
    KeychainHelper::setJobTimeout(KeychainHelper::defaultJobTimeout);

    // The application reads its saved sign-in as it starts, so the private bus must already be in
    // the environment.
    StartedApplication started;
    ASSERT_NE(started.root, nullptr);
    QLabel* notice = started.root->keyringNotice();
    ASSERT_TRUE(waitUntil([&] { return started.root->model()->content() == Content::signIn; }));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "No keyring (Secret Service) is running here, so Cadrel could not read your saved "
                              "sign-in.");

    cadrel::core::AuthService& auth = *started.app->services()->auth();
    // Runs the event loop until the login task has finished; the screen and the notice may follow
    // later, hence the waits below.
    QCoro::waitFor(auth.login(cadrel::test::ShellFixture::userName, cadrel::test::ShellFixture::password));
    ASSERT_TRUE(waitUntil([&] { return started.root->model()->content() == Content::library; }));
    // The same label still holds the start-up text until the new notice arrives. Waiting for the
    // new opening words keeps the full comparison from reading the old one.
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && notice->text().startsWith("Signed in"); }));
    EXPECT_EQ(notice->text(), "Signed in, but no keyring (Secret Service) is running here: your sign-in will not "
                              "be remembered after Cadrel quits.");

    auth.logout();
    ASSERT_TRUE(waitUntil([&] { return started.root->model()->content() == Content::signIn; }));
    // Again the label is reused, so the wait is for the sign-out wording and not merely for a
    // visible notice.
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible() && notice->text().startsWith("You are signed out"); }));
    EXPECT_EQ(notice->text(), "You are signed out. No keyring (Secret Service) is running here: should one come "
                              "back holding your saved sign-in, Cadrel removes it then, and does not use it "
                              "meanwhile.");
}
