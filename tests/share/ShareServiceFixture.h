#pragma once

#include "core/api/BundleInfo.h"
#include "share-extension/ShareExtensionServices.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"

#include <QNetworkAccessManager>

namespace cadrel::test {

// The fake service over HTTP with a signed-in user, reached the way the application reaches its
// service (CRAPIBaseURL), and the share program's services with that user's token in memory.
struct ShareServiceFixture {
    FakeService service;
    FakeService::Account account = service.addSignedInUser("sharer", "password123");
    std::optional<QString> token = account.token;
    QNetworkAccessManager network;

    ShareServiceFixture() { qputenv(core::BundleInfo::apiBaseURLKey, service.baseUrl().toString().toUtf8()); }
    ~ShareServiceFixture() { qunsetenv(core::BundleInfo::apiBaseURLKey); }

    app::ShareExtensionServices services() {
        return {network, [this] { return std::make_unique<MemoryTokenStore>(token); }, {}};
    }
};

} // namespace cadrel::test
