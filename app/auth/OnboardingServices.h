#pragma once

#include <QCoro/QCoroTask>
#include <functional>

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

class QuickPanelKey;

// What the onboarding sheet needs of the long-lived services: the service client (its base URL and
// token), the sync engine's pull, the process's network access and the key that opens the Quick
// Panel, which the welcome names. All outlive the sheet.
struct OnboardingServices {
    core::APIClient* api = nullptr;
    std::function<QCoro::Task<>()> pullDeltas;
    QNetworkAccessManager* network = nullptr; // one kept by the application when null
    const QuickPanelKey* quickPanelKey = nullptr; // null: the key the panel starts with

    // The sync engine's client and pull; both live as long as the process.
    static OnboardingServices from(core::SyncCoordinator* sync, QNetworkAccessManager* network = nullptr);
};

} // namespace cadrel::app
