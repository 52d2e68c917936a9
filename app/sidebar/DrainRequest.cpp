/*
 * Wraps a sync engine in a callable that holds it through a QPointer, tested when the request is
 * called.
 */
#include "app/sidebar/DrainRequest.h"

#include "core/sync/SyncCoordinator.h"

#include <QPointer>

namespace cadrel::app {

namespace {

QCoro::Task<void> drain(QPointer<core::SyncCoordinator> sync) {
    if (sync)
        co_await sync->drainQueue();
}

} // namespace

DrainRequest drainThrough(core::SyncCoordinator* sync) {
    return [guarded = QPointer<core::SyncCoordinator>(sync)] { return drain(guarded); };
}

} // namespace cadrel::app
