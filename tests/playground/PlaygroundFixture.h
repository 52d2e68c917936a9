/*
 * Gives each test its own Playground controller, already wired to its services, so that a test
 * sets up answers and then drives the model or the controller. The members form a chain built in
 * declaration order: the fakes come first, the clients take their addresses, and the controller is
 * built last from the rest. Destruction runs the other way, so moving a member can break either
 * end.
 */
#pragma once

#include "app/outputs/RemoteImageLoader.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundModel.h"
#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/openrouter/ModelCatalog.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/FakeOpenRouter.h"
#include "tests/support/FakeService.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/TemporaryStore.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// The whole Playground on real parts: a fake OpenRouter and a fake service over loopback HTTP, a
// store file in a temporary folder, the history file beside it, and a key held in memory.
class PlaygroundFixture : public ::testing::Test {
protected:
    // Stays first because the store, the history and the image loader take paths from it while
    // they are built, and it must outlive them.
    TemporaryStore dir;
    FakeOpenRouter openRouter;
    FakeService service;
    // Needs the service above it; its token is what the API client below signs in with.
    FakeService::Account account = service.addSignedInUser();
    QNetworkAccessManager network;
    core::OpenRouterClient client{network, openRouter.root()};
    core::ModelCatalog catalog{network, openRouter.root()};
    QString storedKey = QStringLiteral("sk-or-v1-test");
    // Goes up with each read of the key, so a test can tell whether the key was fetched again.
    int keyReads = 0;
    // The reader returns a filled optional even after a clear, so a removed key reads as an empty
    // string, not as nullopt.
    core::OpenRouterKey key{{[this] {
                                 ++keyReads;
                                 return std::optional(storedKey);
                             },
                             [this](const QString& k) { storedKey = k; }, [this] { storedKey.clear(); }}};
    core::LibraryStore store{dir.config()};
    core::APIClient api{core::APIClientConfig{service.baseUrl(), "macos", "CadrelTest", "1.0"}, &network,
                        std::make_unique<MemoryTokenStore>(account.token)};
    app::PlaygroundHistoryStore history{dir.filePath("history.json")};
    FakeSyncEngine sync;
    app::RemoteImageLoader images{&network, dir.filePath("images")};
    core::LocalWrites writes{store, sync};
    app::PlaygroundModel model;
    app::PlaygroundController controller{
        model, app::PlaygroundServices{client, catalog, key, writes, api, network, history, {images}}};

    // A cached prompt as the service would have sent it.
    core::Prompt cachePrompt(qint64 id, const QString& title, const QString& text,
                             std::optional<QString> description = std::nullopt,
                             std::optional<QString> modelSlug = std::nullopt) {
        core::Prompt prompt;
        prompt.id = id;
        prompt.title = title;
        prompt.promptText = text;
        prompt.description = description;
        prompt.model = modelSlug;
        prompt.createdAt = QStringLiteral("2026-12-01T10:00:00Z");
        prompt.contentUpdatedAt = QStringLiteral("2026-12-01T10:00:00Z");
        // Goes straight to the store, past the local writes, and the fake service is not told of
        // the prompt.
        store.upsertFromServer(prompt);
        return prompt;
    }

    // Waits until the current run has finished.
    bool waitForRunEnd(int timeoutMs = 10000) {
        // Events are processed while waiting, which the loopback replies need. Returns true at
        // once when no run is active, so start the run first; false means the time ran out.
        return QTest::qWaitFor([this] { return !model.isRunning(); }, timeoutMs);
    }
};

} // namespace cadrel::test
