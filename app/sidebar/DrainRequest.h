#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace cadrel::app {

// Asks the sync engine to send the outbox (SyncCoordinator::drainQueue); the task ends with the drain.
using DrainRequest = std::function<QCoro::Task<void>()>;

} // namespace cadrel::app
