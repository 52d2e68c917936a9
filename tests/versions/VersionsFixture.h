#pragma once

#include "app/versions/VersionHistoryModel.h"
#include "app/versions/VersionHistoryView.h"
#include "app/versions/VersionsServices.h"
#include "core/api/APIClient.h"
#include "core/api/APIClientConfig.h"
#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeService.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/TemporaryStore.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace cadrel::test {

// Clicks the Versions tab's diff mode segment titled `title` ("Unified" or "Split").
inline void clickDiffMode(QWidget& preview, const QString& title) {
    for (QAbstractButton* button : preview.findChildren<QAbstractButton*>()) {
        if (button->text() == title) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no diff mode segment " << title.toStdString();
}

// A signed-in user on a fresh fake service with one prompt saved three times, a store file in a
// temporary folder holding the service's copy of it, and the services of the version history.
class VersionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        account = fake.addSignedInUser();
        store = temp.open();
        core::APIClientConfig config{fake.baseUrl(), QStringLiteral("macos"),
                                     QStringLiteral("CadrelTest/1.0"), QStringLiteral("1.0")};
        api = std::make_unique<core::APIClient>(config, nullptr,
                                                std::make_unique<MemoryTokenStore>(account.token));
        sync = std::make_unique<core::SyncCoordinator>(api.get(), store.get());
        ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
        writes = std::make_unique<core::LocalWrites>(*store, *sync);
        services = std::make_unique<app::VersionsServices>(
            app::VersionsServices{*api, *store, *QGuiApplication::clipboard(), *writes});

        promptId = fake.addPrompt(account.userId, {{"title", "Greeting"}, {"prompt", "Hello\nWorld"}});
        fake.updatePrompt(account.userId, promptId, {{"prompt", "Hello\nthere\nWorld"}});
        fake.updatePrompt(account.userId, promptId,
                          {{"title", "Greeting v3"}, {"prompt", "Hi\nthere\nWorld!"}});
        cacheServicePrompt();
        fake.clearRequests();
    }

    void cacheServicePrompt() {
        store->upsertFromServer(*core::Prompt::fromJson(*fake.prompt(account.userId, promptId)));
    }

    // The version history of prompt `id` laid out in `window` at `size` and shown, once it lists
    // `versions` versions (null, with a failure, if it never does).
    app::VersionHistoryView* showHistory(QWidget& window, qint64 id, qsizetype versions,
                                         QSize size = {1024, 700}) {
        auto* layout = new QVBoxLayout(&window);
        auto* view = new app::VersionHistoryView(*services, id);
        layout->addWidget(view);
        window.resize(size);
        window.show();
        if (!waitUntil(
                [&] { return !view->model().isLoading() && view->model().versions().size() == versions; })) {
            ADD_FAILURE() << "the version history never listed " << versions << " versions";
            return nullptr;
        }
        return view;
    }

    // The service's version list as it answers it, or with every snapshot left out.
    QJsonArray serviceVersions(bool withSnapshots = true) const {
        QJsonArray list = fake.versions(account.userId, promptId);
        if (!withSnapshots) {
            for (qsizetype k = 0; k < list.size(); ++k) {
                QJsonObject version = list[k].toObject();
                version.remove(QStringLiteral("snapshot"));
                list[k] = version;
            }
        }
        return list;
    }
    // The service's next answer: its version list, newest first, the versions' notes `notes`.
    QJsonArray answerWithNotes(const QStringList& notes) {
        QJsonArray list = serviceVersions();
        for (qsizetype k = 0; k < list.size() && k < notes.size(); ++k) {
            QJsonObject version = list[k].toObject();
            version.insert(QStringLiteral("message"), notes[k]);
            list[k] = version;
        }
        fake.answerNext(1, 200, json(list));
        return list;
    }
    QByteArray json(const QJsonArray& list) const {
        return QJsonDocument(list).toJson(QJsonDocument::Compact);
    }
    qint64 versionId(int index) const { return serviceVersions()[index].toObject().value("id").toInteger(); }

    QStringList requestLines() const {
        QStringList lines;
        for (const FakeRequest& request : fake.requests())
            lines.append(QString::fromUtf8(request.method) + QLatin1Char(' ') + request.target());
        return lines;
    }

    FakeService fake;
    FakeService::Account account;
    TemporaryStore temp;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<core::APIClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;
    std::unique_ptr<core::LocalWrites> writes;
    std::unique_ptr<app::VersionsServices> services;
    qint64 promptId = 0;
};

} // namespace cadrel::test
