#include "app/auth/OnboardingServices.h"

#include "core/sync/SyncCoordinator.h"

#include <QPointer>

namespace cadrel::app {

namespace {

QCoro::Task<> pullIfRunning(QPointer<core::SyncCoordinator> engine) {
    if (engine)
        co_await engine->pullDeltas();
}

} // namespace

OnboardingServices OnboardingServices::from(core::SyncCoordinator* sync, QNetworkAccessManager* network) {
    QPointer<core::SyncCoordinator> engine(sync);
    return {sync->api(), [engine] { return pullIfRunning(engine); }, network};
}

} // namespace cadrel::app
