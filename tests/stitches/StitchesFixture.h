/*
 * Builds a signed-in user with three prompts, syncs them into a local store and hands tests a
 * fresh model together with the services the panes need. Setup runs from the fake service up to
 * the copier, each step using the ones before it, and teardown takes them apart in reverse. Tests
 * start tasks on the model and then check both its state and the requests the fake recorded.
 */
#pragma once

// The stitches section over the real service client, store (SQLite on disk) and library index,
// against the fake service on 127.0.0.1.
#include "app/common/LibraryIndex.h"
#include "app/common/PromptCopier.h"
#include "app/stitches/StitchesModel.h"
#include "app/stitches/StitchesServices.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/SignedInClient.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// Upper limit for polling waits; they return as soon as their condition holds, so a large value
// costs time only on failure.
inline constexpr int kStitchWaitMs = 10000;

class StitchesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        account = fake.addSignedInUser();
        // The prompts are added before the pull below, which is what brings them into the local
        // store.
        intro = fake.addPrompt(account.userId,
                               {{"title", "Intro"},
                                {"prompt", "Write for {{audience}} in a {{tone/formal/casual}} tone."},
                                {"tags", QJsonArray{"email", "sales"}}});
        body = fake.addPrompt(account.userId,
                              {{"title", "Body"}, {"prompt", "Explain {{topic}} to {{audience}}."}});
        outro = fake.addPrompt(account.userId, {{"title", "Outro"}, {"prompt", "Sign off."}});
        store = std::make_unique<core::LibraryStore>(
            core::LibraryStoreConfig::onDisk(dir.filePath("Cadrel.store")));
        api = signedInClient(fake, account.token);
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        // If this fails, the test body is skipped but TearDown still runs with the later members
        // null, so teardown has to cope with that.
        ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
        QCoro::waitFor(sync->pullDeltas());
        index = std::make_unique<app::LibraryIndex>(store.get());
        copier = std::make_unique<app::PromptCopier>(*store, [this](qint64 id) { api->trackCopy(id); });
        model = new app::StitchesModel;
        // Drops the requests made by the sync, so tests count only their own.
        fake.clearRequests();
    }

    void TearDown() override {
        // As the application ends: requests still out end first, while what their tasks touch
        // still exists (a save whose answer is on its way reads the sync engine as it resumes).
        if (api)
            api->shutDown();
        delete model;
        copier.reset();
        index.reset();
        sync.reset();
        api.reset();
        store.reset();
    }

    app::StitchesServices services() { return {*api, *index, *copier}; }

    // Matches the whole path, so a request for one stitch or its copy is not counted as a request
    // for the list. It sees only what arrived since the last clearRequests.
    QList<FakeRequest> received(const QByteArray& method, const QByteArray& path) {
        QList<FakeRequest> matching;
        for (const FakeRequest& r : fake.requests())
            if (r.method == method && r.path == path)
                matching.append(r);
        return matching;
    }
    int listLoads() { return int(received("GET", "/api/stitches").size()); }
    QByteArray stitchPath(qint64 id) { return "/api/stitches/" + QByteArray::number(id); }
    // Blocks until the task ends while the event loop keeps running, which the network answers
    // need.
    template <class T> T run(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
    void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    FakeService fake;
    FakeService::Account account;
    qint64 intro = 0, body = 0, outro = 0;
    QTemporaryDir dir;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<app::LibraryIndex> index;
    std::unique_ptr<app::PromptCopier> copier;
    // Owned by the fixture. A test that deletes it early must set it to null, or TearDown deletes
    // it a second time.
    app::StitchesModel* model = nullptr;
};

} // namespace cadrel::test
