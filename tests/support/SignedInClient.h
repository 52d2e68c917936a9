#pragma once

#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"

#include <memory>
#include <optional>

namespace cadrel::test {

// A service client for the fake service, holding `token` in memory as a signed-in session would.
inline std::unique_ptr<core::APIClient> signedInClient(const FakeService& fake,
                                                       std::optional<QString> token) {
    const core::APIClientConfig config{fake.baseUrl(), "macos", "CadrelTest/1.0", "1.0"};
    return std::make_unique<core::APIClient>(config, nullptr,
                                             std::make_unique<MemoryTokenStore>(std::move(token)));
}

} // namespace cadrel::test
