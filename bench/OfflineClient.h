#pragma once

#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/store/LibraryStore.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/TemporaryStore.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace cadrel::bench {

// A store on disk and a signed-in client of a service that is never reached: for views measured
// while they are typed in, which send nothing meanwhile.
struct OfflineClient {
    test::TemporaryStore temp;
    std::unique_ptr<core::LibraryStore> store = temp.open();
    core::APIClient api{core::APIClientConfig{QUrl(QStringLiteral("http://127.0.0.1:9")),
                                              QStringLiteral("macos"), QStringLiteral("CadrelBench"),
                                              QStringLiteral("1.0")},
                        nullptr, std::make_unique<test::MemoryTokenStore>(QStringLiteral("token"))};
};

} // namespace cadrel::bench
