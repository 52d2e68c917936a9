#pragma once

#include "tests/support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

namespace cadrel::test {

// A Secret Service that takes every call and never answers, as a keyring waiting on an unlock
// prompt that nobody can see does.
class SilentSecretService : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        ++calls;
        if (vanishOnCall) {
            // The service's properties are read as a client connects; a keyring that is there
            // answers that.
            if (message.member() == QLatin1String("GetAll"))
                return connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
            // Off the bus once the next call is taken, as a keyring daemon that dies mid-call:
            // the bus answers the caller with its own error text.
            QMetaObject::invokeMethod(
                this, [] { QDBusConnection::disconnectFromBus("silent-secrets"); }, Qt::QueuedConnection);
        }
        return true; // taken, and no reply is ever sent
    }
    QString introspect(const QString&) const override { return {}; }

    int calls = 0;
    bool vanishOnCall = false;
};

// A private session bus on which the silent service owns the Secret Service's name.
//
// The tests using it are a program of their own because what it sets up is the whole process's:
// the keyring library (libsecret, through GIO) connects to the session bus on its first call and
// keeps that connection for the rest of the process, so the bus has to be in place before any
// keyring call of the process; and GIO's shared session connection ends the process with SIGTERM
// at the next turn of the main loop once its bus goes away, which the teardown here does. Each
// test runs in a process of its own (a test run after one of them in the same process would be
// terminated).
class SilentKeyringBus {
public:
    enum class OnCall { keepSilent, vanish };
    explicit SilentKeyringBus(OnCall onCall = OnCall::keepSilent) {
        m_service.vanishOnCall = onCall == OnCall::vanish;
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

} // namespace cadrel::test
