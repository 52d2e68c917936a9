#include "app/platform/LocalSingleInstance.h"

#include "app/platform/FrameReader.h"
#include "app/platform/PeerCredentials.h"

#include <QCoro/QCoroLocalSocket>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace cadrel::app {

namespace {

// Answers are short: "ok" or a failure message.
constexpr qsizetype maxAnswerSize = 64 * 1024;
// Requests are read from their sockets in slices of this size.
constexpr qsizetype readChunkSize = 256 * 1024;
// Requests this large leave freed memory behind worth handing back to the system.
constexpr qsizetype trimAfterSize = 1024 * 1024;

} // namespace

QString LocalSingleInstance::defaultServerName() {
    const QString name = QStringLiteral("cadrel-%1").arg(PeerCredentials::currentUserId());
    // Qt checks that the runtime folder is ours and private; without one the name alone puts the
    // socket into the temporary folder, still restricted to the user.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

QString LocalSingleInstance::socketPath(const QString& serverName) {
    return serverName.contains(QLatin1Char('/')) ? serverName : QDir(QDir::tempPath()).filePath(serverName);
}

bool LocalSingleInstance::instanceListens(const QString& serverName) {
    const QByteArray path = QFile::encodeName(socketPath(serverName));
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file left by a crashed instance refuses the connection.
    const bool listens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                         PeerCredentials::isCurrentUser(fd);
    ::close(fd);
    return listens;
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
    QLockFile lock(socketPath(m_serverName) + QStringLiteral(".lock"));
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

// One client's request while it arrives.
struct LocalSingleInstance::Incoming {
    QTimer* stall = nullptr;
    std::optional<FrameReader> reader;
    // The share of maxBufferedSize this request holds (its header and its announced payload).
    qsizetype reserved = 0;
    bool done = false;
};

void LocalSingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerCredentials::isCurrentUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Bytes are taken from the socket as they are framed, so Qt's own buffer stays this small.
    socket->setReadBufferSize(readChunkSize);
    auto incoming = std::make_shared<Incoming>();
    m_incoming.insert(socket, incoming);
    // A peer that stalls is dropped rather than holding the connection open; a large request that
    // keeps arriving is not a stall, nor is one waiting for room.
    incoming->stall = new QTimer(socket);
    incoming->stall->setSingleShot(true);
    connect(incoming->stall, &QTimer::timeout, socket, &QLocalSocket::abort);
    incoming->stall->start(timeoutMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] {
        if (const std::shared_ptr<Incoming> gone = m_incoming.take(socket))
            release(*gone);
    });
}

void LocalSingleInstance::receive(QLocalSocket* socket) {
    const std::shared_ptr<Incoming> incoming = m_incoming.value(socket);
    if (!incoming || incoming->done || socket->state() != QLocalSocket::ConnectedState)
        return;
    if (!incoming->reader) {
        if (socket->bytesAvailable() < FrameReader::headerSize)
            return;
        const QByteArray header = socket->peek(FrameReader::headerSize);
        const qsizetype announced = qsizetype(qFromBigEndian<quint32>(header.constData()));
        if (announced > maxRequestSize) {
            socket->abort();
            return;
        }
        const qsizetype needed = FrameReader::headerSize + announced;
        // The first request always fits, so one at a time always goes on.
        if (m_buffered > 0 && m_buffered + needed > maxBufferedSize) {
            incoming->stall->stop();
            if (!m_waiting.contains(socket))
                m_waiting.append(socket);
            return;
        }
        m_waiting.removeAll(socket);
        incoming->reserved = needed;
        m_buffered += needed;
        m_peakBuffered = std::max(m_peakBuffered, m_buffered);
        m_trimDue = m_trimDue || needed >= trimAfterSize;
        incoming->reader.emplace(maxRequestSize);
        incoming->stall->start(timeoutMs);
    }
    FrameReader::Status status = FrameReader::Status::incomplete;
    while (status == FrameReader::Status::incomplete && socket->bytesAvailable() > 0)
        status = incoming->reader->append(socket->read(readChunkSize));
    if (status == FrameReader::Status::incomplete) {
        incoming->stall->start();
        return;
    }
    const std::optional<InstanceRequest> request =
        status == FrameReader::Status::complete ? InstanceRequest::fromJson(incoming->reader->payload())
                                                : std::nullopt;
    // The request's bytes are given back now, not when its (possibly deferred) answer is sent.
    incoming->done = true;
    release(*incoming);
    if (!request) {
        socket->abort();
        return;
    }
    incoming->stall->stop();
    auto* reply = new InstanceReply(socket);
    connect(reply, &InstanceReply::finished, socket, [socket](const InstanceAnswer& answer) {
        socket->write(*FrameReader::encode(answer.encode()));
        socket->disconnectFromServer();
    });
    emit requestReceived(*request, reply);
    if (!reply->isDeferred()) {
        reply->finish();
        return;
    }
    // A handler that never answers must not keep the other start waiting forever.
    QTimer::singleShot(answerTimeoutMs - timeoutMs, reply, [reply] {
        reply->finish(QStringLiteral("Cadrel did not finish the request in time."));
    });
}

void LocalSingleInstance::release(Incoming& incoming) {
    incoming.reader.reset();
    if (incoming.reserved == 0)
        return;
    m_buffered -= incoming.reserved;
    incoming.reserved = 0;
    if (m_buffered == 0 && m_trimDue) {
        m_trimDue = false;
        // The allocator keeps freed blocks for reuse; after many large requests that is hundreds of
        // megabytes nobody asked for. Hand the free pages back once nothing is being received.
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
    // Room was made: the clients waiting go on, in the order they came, as far as it reaches.
    const QList<QPointer<QLocalSocket>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QLocalSocket>& socket : waiting) {
        if (socket)
            QMetaObject::invokeMethod(
                this,
                [this, socket] {
                    if (socket)
                        receive(socket);
                },
                Qt::QueuedConnection);
    }
}

QCoro::Task<InstanceAnswer> LocalSingleInstance::forward(InstanceRequest request) {
    // Nothing of `this` is used after the first suspension: the caller may be gone by then.
    const QString serverName = m_serverName;
    std::optional<QByteArray> frame = FrameReader::encode(request.toJson(), maxRequestSize);
    // A selection too large to hand over still reaches the running instance as a request without
    // its text, so the user is told rather than left wondering.
    if (!frame && request.saveSelection) {
        request.selectedText.clear();
        request.selectionTooLarge = true;
        frame = FrameReader::encode(request.toJson(), maxRequestSize);
    }
    if (!frame)
        co_return InstanceAnswer{InstanceAnswer::Status::failed, QStringLiteral("The request is too large.")};

    QLocalSocket socket;
    // A missing or refusing socket fails at once; only a busy server leaves us connecting.
    socket.connectToServer(serverName);
    if (socket.state() == QLocalSocket::ConnectingState)
        co_await qCoro(socket).waitForConnected(std::chrono::milliseconds(timeoutMs));
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return InstanceAnswer{};
    if (!PeerCredentials::isCurrentUser(socket.socketDescriptor()))
        co_return InstanceAnswer{};
    socket.write(*frame);

    // Saving the selection is answered when the save is done, which may take a network round trip.
    const QDeadlineTimer deadline(request.saveSelection ? answerTimeoutMs : timeoutMs);
    FrameReader reply(maxAnswerSize);
    while (reply.append(socket.readAll()) == FrameReader::Status::incomplete) {
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState)
            co_return InstanceAnswer{};
        co_await qCoro(socket).waitForReadyRead(std::chrono::milliseconds(deadline.remainingTime()));
    }
    if (reply.status() != FrameReader::Status::complete)
        co_return InstanceAnswer{};
    co_return InstanceAnswer::decode(reply.payload());
}

} // namespace cadrel::app
