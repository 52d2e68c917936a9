#pragma once

#include "app/platform/SingleInstance.h"

#include <QList>

namespace cadrel::app {

// Stand-in for tests: start() answers the configured role, forward() records the request,
// deliver() plays a request arriving from another start.
class FakeSingleInstance : public SingleInstance {
    Q_OBJECT
public:
    explicit FakeSingleInstance(Role role = Role::primary, QObject* parent = nullptr)
        : SingleInstance(parent), m_role(role) {}

    Role start() override { return m_role; }
    QCoro::Task<bool> forward(InstanceRequest request) override;

    void setRole(Role role) { m_role = role; }
    void setForwardSucceeds(bool succeeds) { m_forwardSucceeds = succeeds; }
    const QList<InstanceRequest>& forwarded() const { return m_forwarded; }
    void deliver(const InstanceRequest& request) { emit requestReceived(request); }

private:
    Role m_role;
    bool m_forwardSucceeds = true;
    QList<InstanceRequest> m_forwarded;
};

} // namespace cadrel::app
