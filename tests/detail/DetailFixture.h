/*
 * Seeds a fake service with one account and two prompts, then pulls them through the sync engine
 * into a store in a temporary directory, so a test starts from data that arrived by the real path.
 * The objects built on top hold references or raw pointers to those below, which fixes the order
 * in both SetUp and TearDown. Tests open a view with show(), or build their own from services(),
 * then compare the store with what the service holds and which requests it received.
 */
#pragma once

// The detail view over the real store (SQLite on disk), sync engine and service client, against
// the fake service on 127.0.0.1. Shared by the offscreen tests and the Xvfb tests.
#include "app/common/PromptCopier.h"
#include "app/detail/DetailPlugins.h"
#include "app/detail/DetailServices.h"
#include "app/detail/DetailSession.h"
#include "app/detail/PromptDetailView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/SignedInClient.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// An upper bound, not a delay: waitIdle() returns as soon as the work is done.
inline constexpr int kDetailWaitMs = 10000;

class DetailFixture : public ::testing::Test {
protected:
    // A failed ASSERT here leaves the later pointers null; gtest then skips the test body but
    // still runs TearDown.
    void SetUp() override {
        account = fake.addSignedInUser();
        // DetailAppearanceTest depends on this text: its two variables give the "2 vars" chip, and
        // the test searches the body for {{topic}}.
        alpha = fake.addPrompt(account.userId, {{"title", "Alpha notes"},
                                                {"prompt", "Summarise {{topic}} for {{reader}}"},
                                                {"tags", QJsonArray{"work"}},
                                                {"model", "gpt-4o"},
                                                {"sourceUrl", "https://example.com/article"}});
        beta = fake.addPrompt(account.userId, {{"title", "Beta email"}, {"prompt", "Write an email"}});
        store = std::make_unique<core::LibraryStore>(
            core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store")));
        api = signedInClient(fake, account.token);
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
        // The prompts were added on the service side only, so this pull is what brings them into
        // the local store.
        QCoro::waitFor(sync->pullDeltas());
        ASSERT_TRUE(store->prompt(alpha));
        defaults = std::make_unique<app::UserDefaults>(dir.filePath("defaults.json"));
        settings = std::make_unique<app::AppSettings>(*defaults);
        // No favicon traffic to the outside from tests.
        defaults->setString(app::SettingsKeys::faviconServiceURL, "https://127.0.0.1:1/favicons");
        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        // The lambda reads api when a copy is tracked, so the copier must go before api does.
        copier = std::make_unique<app::PromptCopier>(*store, [this](qint64 id) { api->trackCopy(id); });
        conflicts = std::make_unique<core::ConflictResolver>(*api, *writes, *sync);
        session =
            std::make_unique<app::DetailSession>(*store, *sync, *writes, *api, *conflicts, *copier, network);
        // Drops the requests made by the setup itself, so received() counts only what the test
        // causes.
        fake.clearRequests();
    }

    void TearDown() override {
        // As the application ends: requests still out end first, while what their tasks touch
        // still exists (a save whose answer is on its way reads the sync engine as it resumes).
        if (api)
            api->shutDown();
        // Users go before what they use: sync, for one, holds plain pointers to api and store.
        view.reset();
        session.reset();
        conflicts.reset();
        copier.reset();
        writes.reset();
        sync.reset();
        api.reset();
        store.reset();
    }

    app::DetailServices services() { return {*store, *sync, *settings, *session, plugins, nullptr}; }

    // A second call builds the new view before the old one is destroyed. The exposure check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    app::PromptDetailView& show(qint64 id, std::function<void()> onEdit = {}) {
        view = std::make_unique<app::PromptDetailView>(services(), store->prompt(id), std::move(onEdit));
        view->resize(900, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    // A prompt the service doesn't have gives an empty object, so a missing prompt shows up as
    // missing fields.
    QJsonObject service(qint64 id) { return fake.prompt(account.userId, id).value_or(QJsonObject()); }
    // The requests received so far with this method and path.
    QList<FakeRequest> received(const QByteArray& method, const QByteArray& path) {
        QList<FakeRequest> matching;
        for (const FakeRequest& r : fake.requests())
            if (r.method == method && r.path == path)
                matching.append(r);
        return matching;
    }
    QByteArray promptPath(qint64 id) { return "/api/prompts/" + QByteArray::number(id); }
    // Needs show() first, since view is null until then. Both halves count: the sync engine may
    // still be draining when the view has no work left.
    bool idle() { return view->runningWork() == 0 && !sync->isDraining(); }
    bool waitIdle() {
        // False means the time ran out, so callers should assert on the result.
        return QTest::qWaitFor([&] { return idle(); }, kDetailWaitMs);
    }

    FakeService fake;
    FakeService::Account account;
    qint64 alpha = 0, beta = 0;
    // Declared before the store and defaults, so the directory is removed only after they are
    // destroyed.
    QTemporaryDir dir;
    QNetworkAccessManager network;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<app::UserDefaults> defaults;
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<core::ConflictResolver> conflicts;
    std::unique_ptr<app::PromptCopier> copier;
    std::unique_ptr<app::DetailSession> session;
    app::DetailPlugins plugins;
    std::unique_ptr<app::PromptDetailView> view;
};

} // namespace cadrel::test
