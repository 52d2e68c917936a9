/*
 * Runs PortalColorSchemeSource against a message bus started afresh for each test. The fixture's
 * SetUp starts dbus-daemon and reads the address it prints; connect opens named connections to
 * that address, and TearDown closes them before it stops the daemon. One test puts a fake portal
 * on one connection and watches it from another, the other leaves the portal's name without an
 * owner.
 */
#include "theme/PortalColorSchemeSource.h"
#include "tests/theme/FakeDesktopPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace cadrel::theme;
using cadrel::test::FakeDesktopPortal;

namespace {

// A private session bus of the test's own, so the desktop's real portal never answers.
class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Without --nofork the daemon would detach and terminate() would miss it;
        // --print-address=1 writes the address to standard output, where SetUp reads it.
        m_daemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(m_daemon.waitForStarted(10000));
        // A started process has not necessarily printed its address yet, so this waits for a whole
        // line.
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    void TearDown() override {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(10000);
        }
    }
    // Qt keeps connections in a process-wide table under their names, so each name is recorded
    // here for TearDown to release.
    QDBusConnection connect(const QString& name) {
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }
    void publish(QDBusConnection bus, FakeDesktopPortal* portal) {
        ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/portal/desktop", portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }

    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace

TEST_F(PrivateBusTest, ReadsTheSchemeAndFollowsItsChanges) {
    FakeDesktopPortal portal(1);
    publish(connect("portal"), &portal);

    PortalColorSchemeSource source(connect("app"));
    QSignalSpy changed(&source, &ColorSchemeSource::colorSchemeChanged);
    // The first read counts as a change too, from no preference to dark (portal value 1), and is
    // the first of the three signals counted below.
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(source.colorScheme(), ColorScheme::dark);

    portal.change("org.freedesktop.appearance", "color-scheme", 2);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(source.colorScheme(), ColorScheme::light);

    // Other settings do not touch the scheme; a later scheme change still arrives after them.
    portal.change("org.freedesktop.appearance", "accent-color", 1);
    portal.change("org.freedesktop.appearance", "color-scheme", 0);
    ASSERT_TRUE(changed.wait(10000));
    // First read, light, no preference: the accent colour, sent before the last change, added no
    // signal.
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(source.colorScheme(), ColorScheme::noPreference);
}

TEST_F(PrivateBusTest, WithoutAPortalThereIsNoPreference) {
    QDBusConnection bus = connect("lonely");
    PortalColorSchemeSource source(bus);
    QSignalSpy changed(&source, &ColorSchemeSource::colorSchemeChanged);
    // The bus answers in order: once a later call returns, the failed read has been answered too.
    ASSERT_TRUE(bus.interface()->isServiceRegistered("org.freedesktop.DBus").value());
    // Replies to asynchronous calls are handed over by the event loop, so it runs once before the
    // signals are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(source.colorScheme(), ColorScheme::noPreference);
}
