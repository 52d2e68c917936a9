#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace cadrel::core {
class SyncCoordinator;
}

namespace cadrel::app {

// Asks the sync engine to send the outbox (SyncCoordinator::drainQueue); the task ends with the drain.
using DrainRequest = std::function<QCoro::Task<void>()>;

// Drains through the given engine; once the engine is gone the request does nothing.
DrainRequest drainThrough(core::SyncCoordinator* sync);

} // namespace cadrel::app
