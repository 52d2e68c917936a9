#include "core/api/AuthService.h"
#include "core/api/KeychainHelper.h"
#include "core/api/KeychainTokenStore.h"
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace cadrel::core;
using namespace cadrel::test;

namespace {

// A Secret Service that takes every call and never answers, as a keyring waiting on an unlock
// prompt that nobody can see does.
class SilentSecretService : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++calls;
        return true; // taken, and no reply is ever sent
    }
    QString introspect(const QString&) const override { return {}; }

    int calls = 0;
};

// A private session bus on which the silent service owns the Secret Service's name.
//
// This test is a program of its own because what it sets up is the whole process's: the keyring
// library (libsecret, through GIO) connects to the session bus on its first call and keeps that
// connection for the rest of the process, so the bus has to be in place before any keyring call
// of the process; and GIO's shared session connection ends the process with SIGTERM at the next
// turn of the main loop once its bus goes away, which the teardown here does. Any test run after
// this one in the same process was terminated.
class SilentKeyringBus {
public:
    SilentKeyringBus() {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!m_daemon.waitForStarted() || !waitUntil([this] { return m_daemon.canReadLine(); }))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, "silent-secrets");
        m_registered = bus.registerVirtualObject("/", &m_service, QDBusConnection::SubPath) &&
                       bus.registerService("org.freedesktop.secrets");
    }
    ~SilentKeyringBus() {
        QDBusConnection::disconnectFromBus("silent-secrets");
        m_daemon.kill();
        m_daemon.waitForFinished();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
    }

    bool ready() const { return m_registered; }
    int calls() const { return m_service.calls; }

private:
    QProcess m_daemon;
    QString m_address;
    QByteArray m_previousAddress;
    SilentSecretService m_service;
    bool m_registered = false;
};

} // namespace

TEST(KeyringTimeout, SignInCompletesWhenTheKeyringNeverAnswers) {
    SilentKeyringBus bus;
    ASSERT_TRUE(bus.ready());
    const auto previousTimeout = KeychainHelper::jobTimeout();
    KeychainHelper::setJobTimeout(std::chrono::milliseconds(300));

    FakeService fake;
    fake.addUser("bob", "bob@example.org", "secret-pw");
    QNetworkAccessManager network;
    APIClient client(testConfig(fake.baseUrl()), &network, std::make_unique<KeychainTokenStore>());
    AuthService session(&client);

    // Without the job time-out this never returns: the keyring is asked and never answers.
    awaitTask(session.login("bob", "secret-pw"));
    EXPECT_GT(bus.calls(), 0); // the keyring was asked, not skipped

    ASSERT_TRUE(session.isAuthenticated());
    EXPECT_EQ(
        session.keyringNotice(),
        "Signed in, but the keyring could not save your sign-in: the keyring did not answer (is it locked?)");
    // The session goes on with the token held in memory.
    EXPECT_EQ(awaitTask(client.getMe()).username, "bob");

    KeychainHelper::setJobTimeout(previousTimeout);
}
