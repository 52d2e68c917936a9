#pragma once

#include "app/platform/InstanceReply.h"
#include "app/platform/InstanceRequest.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace cadrel::app {

// Keeps one running instance per user: the first start serves requests, later starts hand
// theirs to it and exit.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,   // this process is the running instance and receives requests
        secondary, // another instance runs; forward() reaches it
        failed,    // neither could be established
    };

    using QObject::QObject;

    virtual Role start() = 0;
    // Hands the request to the running instance and waits for its answer: a request to save the
    // selection is answered once the save is done or has failed, any other on receipt.
    virtual QCoro::Task<InstanceAnswer> forward(InstanceRequest request) = 0;

signals:
    // Emitted in the running instance for each request another start forwarded; `reply` (owned
    // by the channel, gone when the other start hangs up) carries the answer back.
    void requestReceived(const cadrel::app::InstanceRequest& request, cadrel::app::InstanceReply* reply);
};

} // namespace cadrel::app
