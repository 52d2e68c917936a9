/*
 * Relays connections to a local service and drops chosen answers once the service has begun to
 * send them. The server and a Relay per client live on the proxy's own thread, while the test
 * calls the public methods from its thread; the two meet in Plan, under its mutex. Each request is
 * logged and judged by Plan::pick before it is passed on, and the verdict decides what the Relay
 * does with the answer.
 */
#include "tests/support/AnswerLosingProxy.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <random>
#include <utility>

namespace cadrel::test {

namespace {

// What the test arranged and what the proxy saw, shared between the two threads.
struct Plan {
    // Guards the fields below, which the test's thread sets and reads while relays use them.
    mutable QMutex mutex;
    int loseNext = 0;
    double rate = 0;
    int randomLeft = 0;
    std::mt19937 random;
    int lost = 0;
    QStringList requests;

    // Logs each request, then decides whether its answer is lost. The fixed count is used up
    // before the random one, and a random number is drawn only for writes that get that far, so a
    // seed gives the same picks for the same run of writes. Draws lie in [0, 1): rate 0 picks
    // none, and rate 1 picks each write until randomLeft reaches 0.
    bool pick(const QByteArray& method, const QByteArray& target) {
        QMutexLocker lock(&mutex);
        requests.append(QString::fromUtf8(method + ' ' + target));
        if (method == "GET")
            return false;
        if (loseNext > 0) {
            --loseNext;
            return true;
        }
        if (randomLeft > 0 && std::uniform_real_distribution<double>(0, 1)(random) < rate) {
            --randomLeft;
            return true;
        }
        return false;
    }
};

// One client connection and its own connection to the service. Requests are read whole (head
// and Content-Length body) before they are passed on, so each can be picked to lose its answer.
class Relay : public QObject {
public:
    Relay(QTcpSocket* client, quint16 servicePort, Plan& plan, QObject* parent)
        : QObject(parent), m_client(client), m_plan(plan) {
        client->setParent(this);
        m_service = new QTcpSocket(this);
        connect(client, &QTcpSocket::readyRead, this, &Relay::fromClient);
        connect(client, &QTcpSocket::disconnected, this, &Relay::end);
        connect(m_service, &QTcpSocket::readyRead, this, &Relay::fromService);
        // Passes on what is left of the answer, then closes once it is written. The m_ended test
        // matters because abort() in end() raises this signal too.
        connect(m_service, &QTcpSocket::disconnected, this, [this] {
            if (m_ended)
                return;
            m_client->write(m_service->readAll());
            m_client->disconnectFromHost();
        });
        // A close by the service is left to the disconnected handler, which still forwards the
        // last bytes; other errors, such as a refused connection, end the relay.
        connect(m_service, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                end();
        });
        m_service->connectToHost(QHostAddress::LocalHost, servicePort);
        // Bytes that arrived before readyRead was connected would not be announced again, so they
        // are read here.
        fromClient();
    }

private:
    void fromClient() {
        m_pending += m_client->readAll();
        // Loops because one read may hold several requests or just part of one; the rest waits in
        // m_pending.
        for (;;) {
            const qsizetype headEnd = m_pending.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = m_pending.left(headEnd).split('\n');
            qint64 bodyLength = 0;
            for (const QByteArray& line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 &&
                    line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                    bodyLength = line.mid(colon + 1).trimmed().toLongLong();
            }
            // The 4 is the blank line's "\r\n\r\n": a head ending at 60 with a 12-byte body makes
            // 76 bytes.
            const qsizetype total = headEnd + 4 + bodyLength;
            if (m_pending.size() < total)
                return;
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            m_loseAnswer = m_plan.pick(requestLine.value(0), requestLine.value(1));
            // The socket buffers this while it is still connecting to the service.
            m_service->write(m_pending.left(total));
            m_pending.remove(0, total);
        }
    }

    void fromService() {
        if (!m_loseAnswer) {
            m_client->write(m_service->readAll());
            return;
        }
        // The service has handled the request and begun its answer: the client never sees it.
        {
            // Counted before the close, so a client that notices the drop already finds it in
            // answersLost().
            QMutexLocker lock(&m_plan.mutex);
            ++m_plan.lost;
        }
        m_client->close();
        end();
    }

    void end() {
        // Closing either socket can lead back here, so only the first call does the work.
        if (std::exchange(m_ended, true))
            return;
        m_service->abort();
        deleteLater();
    }

    QTcpSocket* m_client;
    QTcpSocket* m_service;
    Plan& m_plan;
    QByteArray m_pending;
    bool m_loseAnswer = false;
    bool m_ended = false;
};

} // namespace

struct AnswerLosingProxy::Impl {
    Plan plan;
    QThread thread;
    // Lives on the thread, with the server and the relays as its children.
    QObject* home = nullptr;
    quint16 port = 0;
};

AnswerLosingProxy::AnswerLosingProxy(quint16 servicePort) : d(std::make_unique<Impl>()) {
    // Created without a parent, since an object with one cannot be moved to another thread.
    d->home = new QObject;
    d->home->moveToThread(&d->thread);
    d->thread.start();
    QSemaphore listening;
    QMetaObject::invokeMethod(
        d->home,
        [this, servicePort, &listening] {
            auto* server = new QTcpServer(d->home);
            if (!server->listen(QHostAddress::LocalHost, 0))
                qFatal("AnswerLosingProxy: cannot listen");
            d->port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [this, server, servicePort] {
                while (QTcpSocket* client = server->nextPendingConnection())
                    new Relay(client, servicePort, d->plan, d->home);
            });
            listening.release();
        },
        Qt::QueuedConnection);
    // Waits until the port is known; this also keeps the captured semaphore alive while the other
    // thread uses it.
    listening.acquire();
}

AnswerLosingProxy::~AnswerLosingProxy() {
    QMetaObject::invokeMethod(
        d->home,
        [this] {
            // The sockets must be destroyed on the thread they live on, and the wait below keeps
            // Plan alive until the relays are gone.
            delete d->home;
            d->thread.quit();
        },
        Qt::QueuedConnection);
    d->thread.wait();
}

QUrl AnswerLosingProxy::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
}

void AnswerLosingProxy::loseNextWriteAnswers(int count) {
    QMutexLocker lock(&d->plan.mutex);
    d->plan.loseNext = count;
}

void AnswerLosingProxy::loseWriteAnswersAtRandom(double rate, unsigned seed, int limit) {
    QMutexLocker lock(&d->plan.mutex);
    d->plan.rate = rate;
    d->plan.random.seed(seed);
    d->plan.randomLeft = limit;
}

// Zero counters are enough to stop pick, so the rate and generator stay as they were.
void AnswerLosingProxy::stopLosing() {
    QMutexLocker lock(&d->plan.mutex);
    d->plan.loseNext = 0;
    d->plan.randomLeft = 0;
}

int AnswerLosingProxy::answersLost() const {
    QMutexLocker lock(&d->plan.mutex);
    return d->plan.lost;
}

QStringList AnswerLosingProxy::requests() const {
    QMutexLocker lock(&d->plan.mutex);
    return d->plan.requests;
}

} // namespace cadrel::test
