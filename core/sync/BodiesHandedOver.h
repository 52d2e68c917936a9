#pragma once

#include "core/api/APIClient.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>

namespace cadrel::core {

// Awaited, resumes the coroutine once the client has no request body left to hand to its network
// thread, or once the client is gone. It resumes from the signal itself: a queued resumption would
// be dropped with a client destroyed meanwhile, and the coroutine left suspended for good.
class BodiesHandedOver {
public:
    explicit BodiesHandedOver(APIClient* api) : m_api(api) {}

    bool await_ready() const noexcept { return !m_api->isHandingOverBody(); }
    void await_suspend(std::coroutine_handle<> handle) {
        const auto resume = [connections = m_connections, handle] {
            connections->disconnect();
            handle.resume();
        };
        m_connections->handedOver = QObject::connect(m_api, &APIClient::bodiesHandedOver, resume);
        m_connections->gone = QObject::connect(m_api, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}

private:
    struct Connections {
        QMetaObject::Connection handedOver;
        QMetaObject::Connection gone;
        void disconnect() {
            QObject::disconnect(handedOver);
            QObject::disconnect(gone);
        }
        ~Connections() { disconnect(); }
    };

    APIClient* m_api;
    std::shared_ptr<Connections> m_connections = std::make_shared<Connections>();
};

} // namespace cadrel::core
