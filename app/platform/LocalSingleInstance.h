#pragma once

#include "app/platform/SingleInstance.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace cadrel::app {

// SingleInstance over a local socket that only its user can open. Both ends check the peer's
// user id, so a request (which may carry selected text) never crosses to another account.
// A socket left behind by a crashed instance is detected and replaced.
class LocalSingleInstance : public SingleInstance {
    Q_OBJECT
public:
    static constexpr int timeoutMs = 5000;
    // How long a deferred answer (a selection being saved on the service) may take.
    static constexpr int answerTimeoutMs = 90'000;
    // The largest request frame: room for a very large selection. A selection beyond it is not
    // handed over; the running instance is told one was left out, so the user hears about it.
    static constexpr qsizetype maxRequestSize = 64 * 1024 * 1024;
    // What all local clients' requests may hold at once while they arrive. A client whose request
    // does not fit waits, unread (its bytes stay in the kernel's small socket buffer), until the
    // requests before it are taken in.
    static constexpr qsizetype maxBufferedSize = maxRequestSize;

    // The per-user socket: "cadrel-<uid>" in the user's private runtime folder.
    static QString defaultServerName();

    // Whether an instance of this user listens on the socket now: one connect, without the
    // application object, so a start can tell early that it will most likely only hand its request
    // on. start() still decides: an instance may start or end in between.
    static bool instanceListens(const QString& serverName = defaultServerName());

    explicit LocalSingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~LocalSingleInstance() override;

    QString serverName() const { return m_serverName; }

    Role start() override;
    QCoro::Task<InstanceAnswer> forward(InstanceRequest request) override;

    // The bytes held now for requests being received, and the most held at once since start().
    qsizetype bufferedBytes() const { return m_buffered; }
    qsizetype peakBufferedBytes() const { return m_peakBuffered; }

private:
    enum class Peer { none, sameUser, otherUser };

    // Where the socket of a server name lies (Qt puts a bare name into the temporary folder).
    static QString socketPath(const QString& serverName);

    Peer probeRunningInstance() const;
    bool listen();
    void serve(QLocalSocket* socket);
    struct Incoming;
    void receive(QLocalSocket* socket);
    void release(Incoming& incoming);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, std::shared_ptr<Incoming>> m_incoming;
    // Clients whose request waits for room, first come first served.
    QList<QPointer<QLocalSocket>> m_waiting;
    qsizetype m_buffered = 0;
    qsizetype m_peakBuffered = 0;
    // A large request was taken in since the heap was last given back to the system.
    bool m_trimDue = false;
};

} // namespace cadrel::app
