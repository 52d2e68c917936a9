#include "tests/support/FakeSingleInstance.h"

namespace cadrel::test {

QCoro::Task<bool> FakeSingleInstance::forward(app::InstanceRequest request) {
    m_forwarded.append(std::move(request));
    co_return m_forwardSucceeds;
}

} // namespace cadrel::test
