/*
 * Records the request, then completes with the configured result; no socket is involved.
 */
#include "app/platform/FakeSingleInstance.h"

namespace cadrel::app {

QCoro::Task<bool> FakeSingleInstance::forward(InstanceRequest request) {
    m_forwarded.append(std::move(request));
    co_return m_forwardSucceeds;
}

} // namespace cadrel::app
