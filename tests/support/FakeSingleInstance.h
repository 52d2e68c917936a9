#pragma once

#include "app/platform/SingleInstance.h"

#include <QList>

namespace cadrel::test {

// Stand-in for tests: start() answers the configured role, forward() records the request,
// deliver() plays a request arriving from another start.
class FakeSingleInstance : public app::SingleInstance {
    Q_OBJECT
public:
    explicit FakeSingleInstance(Role role = Role::primary, QObject* parent = nullptr)
        : app::SingleInstance(parent), m_role(role) {}

    Role start() override { return m_role; }
    QCoro::Task<app::InstanceAnswer> forward(app::InstanceRequest request) override;

    void setRole(Role role) { m_role = role; }
    void setForwardSucceeds(bool succeeds) { m_forwardSucceeds = succeeds; }
    const QList<app::InstanceRequest>& forwarded() const { return m_forwarded; }
    // The answer the handlers gave; a deferred one is finished later through the returned reply.
    app::InstanceReply* deliver(const app::InstanceRequest& request) {
        auto* reply = new app::InstanceReply(this);
        emit requestReceived(request, reply);
        if (!reply->isDeferred())
            reply->finish();
        return reply;
    }

private:
    Role m_role;
    bool m_forwardSucceeds = true;
    QList<app::InstanceRequest> m_forwarded;
};

} // namespace cadrel::test
