/*
 * Builds a working set of detail services in one constructor, each made from those before it, and
 * hands them out as one bundle. The caller's function fills the store before the client, the sync
 * coordinator and the session exist, so they start over a complete library. The struct owns
 * everything it creates, and its settings file lives in a temporary directory.
 */
#pragma once

#include "app/common/PromptCopier.h"
#include "app/detail/DetailPlugins.h"
#include "app/detail/DetailServices.h"
#include "app/detail/DetailSession.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/MemoryTokenStore.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

namespace cadrel::bench {

// The services a detail view needs, over an in-memory store filled by the caller, with a client
// that reaches no service.
struct DetailBenchServices {
    // Members are destroyed in reverse order, so the directory outlasts the defaults whose file
    // path lies in it.
    QTemporaryDir dir;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<app::UserDefaults> defaults;
    std::unique_ptr<app::AppSettings> settings;
    // Held by value, so it exists before the constructor body passes its address to the client.
    QNetworkAccessManager network;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<app::PromptCopier> copier;
    std::unique_ptr<core::ConflictResolver> conflicts;
    // Declared after all the services it is built from, so it is destroyed before them.
    std::unique_ptr<app::DetailSession> session;
    app::DetailPlugins plugins;

    explicit DetailBenchServices(const std::function<void(core::LibraryStore&)>& fill) {
        store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::inMemory());
        fill(*store);
        // Port 1 on loopback keeps any request on this machine.
        const core::APIClientConfig config{QUrl("http://127.0.0.1:1"), "macos", "CadrelBench/1.0", "1.0"};
        api = std::make_unique<core::APIClient>(config, &network, std::make_unique<test::MemoryTokenStore>());
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        defaults = std::make_unique<app::UserDefaults>(dir.filePath("defaults.json"));
        // Written before the settings object is created over these defaults.
        defaults->setString(app::SettingsKeys::faviconServiceURL, QString());
        settings = std::make_unique<app::AppSettings>(*defaults);
        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        // The callback does nothing with the id it is given.
        copier = std::make_unique<app::PromptCopier>(*store, [](qint64) {});
        conflicts = std::make_unique<core::ConflictResolver>(*api, *writes, *sync);
        session =
            std::make_unique<app::DetailSession>(*store, *sync, *writes, *api, *conflicts, *copier, network);
    }
    app::DetailServices detail() { return {*store, *sync, *settings, *session, plugins, nullptr}; }
};

} // namespace cadrel::bench
