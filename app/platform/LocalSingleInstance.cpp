#include "app/platform/LocalSingleInstance.h"

#include "app/platform/FrameReader.h"
#include "app/platform/PeerCredentials.h"

#include <QCoro/QCoroLocalSocket>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace cadrel::app {

namespace {

const QByteArray acknowledgement = QByteArrayLiteral("ok");

} // namespace

QString LocalSingleInstance::defaultServerName() {
    const QString name = QStringLiteral("cadrel-%1").arg(PeerCredentials::currentUserId());
    // Qt checks that the runtime folder is ours and private; without one the name alone puts the
    // socket into the temporary folder, still restricted to the user.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

LocalSingleInstance::LocalSingleInstance(QString serverName, QObject* parent)
    : SingleInstance(parent), m_serverName(std::move(serverName)) {}

LocalSingleInstance::~LocalSingleInstance() {
    if (m_server)
        m_server->close();
}

SingleInstance::Role LocalSingleInstance::start() {
    if (m_server && m_server->isListening())
        return Role::primary;

    // Two programs starting at once must not both decide the socket is stale and take it over.
    const QString socketPath = m_serverName.contains(QLatin1Char('/'))
                                   ? m_serverName
                                   : QDir(QDir::tempPath()).filePath(m_serverName);
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(timeoutMs))
        return Role::failed;

    switch (probeRunningInstance()) {
    case Peer::sameUser:
        return Role::secondary;
    case Peer::otherUser:
        return Role::failed;
    case Peer::none:
        break;
    }
    // Nobody answers: whatever socket file is left belongs to an instance that is gone.
    QLocalServer::removeServer(m_serverName);
    return listen() ? Role::primary : Role::failed;
}

LocalSingleInstance::Peer LocalSingleInstance::probeRunningInstance() const {
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (!probe.waitForConnected(timeoutMs))
        return Peer::none;
    const Peer peer =
        PeerCredentials::isCurrentUser(probe.socketDescriptor()) ? Peer::sameUser : Peer::otherUser;
    probe.abort();
    return peer;
}

bool LocalSingleInstance::listen() {
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    return m_server->listen(m_serverName);
}

void LocalSingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerCredentials::isCurrentUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A peer that stalls is dropped rather than holding the connection open.
    QTimer::singleShot(timeoutMs, socket, [socket] { socket->abort(); });

    auto reader = std::make_shared<FrameReader>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
        if (reader->status() != FrameReader::Status::incomplete)
            return;
        const FrameReader::Status status = reader->append(socket->readAll());
        if (status == FrameReader::Status::incomplete)
            return;
        const std::optional<InstanceRequest> request = status == FrameReader::Status::complete
                                                           ? InstanceRequest::fromJson(reader->payload())
                                                           : std::nullopt;
        if (!request) {
            socket->abort();
            return;
        }
        socket->write(*FrameReader::encode(acknowledgement));
        socket->disconnectFromServer();
        emit requestReceived(*request);
    });
}

QCoro::Task<bool> LocalSingleInstance::forward(InstanceRequest request) {
    // Nothing of `this` is used after the first suspension: the caller may be gone by then.
    const QString serverName = m_serverName;
    const std::optional<QByteArray> frame = FrameReader::encode(request.toJson());
    if (!frame)
        co_return false;

    QLocalSocket socket;
    // A missing or refusing socket fails at once; only a busy server leaves us connecting.
    socket.connectToServer(serverName);
    if (socket.state() == QLocalSocket::ConnectingState)
        co_await qCoro(socket).waitForConnected(std::chrono::milliseconds(timeoutMs));
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return false;
    if (!PeerCredentials::isCurrentUser(socket.socketDescriptor()))
        co_return false;
    socket.write(*frame);

    const QDeadlineTimer deadline(timeoutMs);
    FrameReader reply(acknowledgement.size());
    while (reply.append(socket.readAll()) == FrameReader::Status::incomplete) {
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState)
            co_return false;
        co_await qCoro(socket).waitForReadyRead(std::chrono::milliseconds(deadline.remainingTime()));
    }
    co_return reply.status() == FrameReader::Status::complete&& reply.payload() == acknowledgement;
}

} // namespace cadrel::app
