/*
 * Builds the onboarding sheet's services from the sync engine, holding the engine through a guard
 * so that a pull started when the guard tests false does nothing.
 */
#include "app/auth/OnboardingServices.h"

#include "app/common/CoroutineGuard.h"
#include "core/sync/SyncCoordinator.h"

namespace cadrel::app {

namespace {

QCoro::Task<> pullIfRunning(CoroutineGuard<core::SyncCoordinator> engine) {
    if (engine)
        co_await engine->pullDeltas();
}

} // namespace

OnboardingServices OnboardingServices::from(core::SyncCoordinator* sync, QNetworkAccessManager* network) {
    const CoroutineGuard<core::SyncCoordinator> engine(sync);
    return {sync->api(), [engine] { return pullIfRunning(engine); }, network};
}

} // namespace cadrel::app
