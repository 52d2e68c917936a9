#pragma once

#include "app/platform/SingleInstance.h"

#include <QString>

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

    // The per-user socket: "cadrel-<uid>" in the user's private runtime folder.
    static QString defaultServerName();

    explicit LocalSingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~LocalSingleInstance() override;

    QString serverName() const { return m_serverName; }

    Role start() override;
    QCoro::Task<InstanceAnswer> forward(InstanceRequest request) override;

private:
    enum class Peer { none, sameUser, otherUser };

    Peer probeRunningInstance() const;
    bool listen();
    void serve(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

} // namespace cadrel::app
