/*
 * Stores each forwarded request and answers without suspending, done or unanswered as the test set
 * it beforehand.
 */
#include "tests/support/FakeSingleInstance.h"

namespace cadrel::test {

QCoro::Task<app::InstanceAnswer> FakeSingleInstance::forward(app::InstanceRequest request) {
    m_forwarded.append(std::move(request));
    co_return app::InstanceAnswer{
        m_forwardSucceeds ? app::InstanceAnswer::Status::done : app::InstanceAnswer::Status::unanswered, {}};
}

} // namespace cadrel::test
