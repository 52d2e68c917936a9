#pragma once

#include "app/common/NewPromptFiling.h"
#include "app/editor/EditorServices.h"
#include "app/editor/PromptFormView.h"
#include "app/settings/AppSettings.h"
#include "app/settings/UserDefaults.h"
#include "core/ai/AIServiceRequest.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/editor/FakeSampleOutputSource.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/SignedInClient.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

inline constexpr int kWaitMs = 10000;

// The editor's services over the real client, store, write path and sync engine, against the fake
// service on 127.0.0.1, with a generation source the test drives.
class PromptFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        account = fake.addSignedInUser();
        store = std::make_unique<core::LibraryStore>(core::LibraryStoreConfig::onDisk(storePath()));
        api = signedInClient(fake, account.token);
        ai = std::make_unique<core::AIServiceRequest>(*api, network);
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        defaults = std::make_unique<app::UserDefaults>(dir.filePath("defaults.json"));
        settings = std::make_unique<app::AppSettings>(*defaults);
        filing = std::make_unique<app::NewPromptFiling>(*settings, *writes);
    }

    void TearDown() override {
        // As the application ends: requests still out end first, while what their tasks touch
        // still exists (a save whose answer is on its way reads the sync engine as it resumes).
        if (api)
            api->shutDown();
        // A drain a save started ends once its requests have and its writes are on the disk: ended
        // here, not left suspended when the sync engine goes.
        if (sync) {
            EXPECT_TRUE(waitUntil([&] { return !sync->isDraining(); }));
        }
        filing.reset();
        writes.reset();
        sync.reset();
        ai.reset();
        api.reset();
        store.reset();
    }

    QString storePath() const { return dir.filePath("Cadrel.store"); }
    app::EditorServices services() { return services(source); }
    app::EditorServices services(app::SampleOutputSource& generation) {
        return {*store, *api, *ai, *writes, *settings, generation, filing.get()};
    }

    std::unique_ptr<app::PromptFormView> newForm() {
        auto form = std::make_unique<app::PromptFormView>(app::NewPromptSeed::blank(), services());
        form->resize(720, 640);
        return form;
    }

    // A prompt on the service, cached as the pull would cache it.
    core::CachedPromptPtr cachedFromService(const QJsonObject& fields) {
        const qint64 id = fake.addPrompt(account.userId, fields);
        const std::optional<core::Prompt> record = core::Prompt::fromJson(*fake.prompt(account.userId, id));
        EXPECT_TRUE(record);
        store->upsertFromServer(*record);
        return store->prompt(id);
    }

    // The texts the form shows under its sections about the save, as the user sees them.
    static QStringList notesShown(const app::PromptFormView& form) {
        QStringList shown;
        for (const QLabel* label : form.findChildren<QLabel*>()) {
            const QString text = label->text();
            if (label->isVisibleTo(&form) &&
                (text.startsWith(QStringLiteral("Saved")) || text.startsWith(QStringLiteral("Not saved"))))
                shown << text;
        }
        return shown;
    }

    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    void execSql(const QString& sql) {
        const QString name = QStringLiteral("editor-test-sql");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(storePath());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QList<FakeRequest> requestsTo(const QByteArray& method, const QByteArray& path) {
        QList<FakeRequest> found;
        for (const FakeRequest& request : fake.requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    FakeService fake;
    FakeService::Account account;
    QTemporaryDir dir;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    QNetworkAccessManager network;
    std::unique_ptr<core::AIServiceRequest> ai;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<app::UserDefaults> defaults;
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<app::NewPromptFiling> filing;
    FakeSampleOutputSource source;
};

} // namespace cadrel::test
