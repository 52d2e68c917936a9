#pragma once

#include "core/api/APIClient.h"
#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/models/SyncDelta.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOp.h"
#include "core/sync/SyncCoordinator.h"
#include "tests/support/FakeService.h"
#include "tests/support/TemporaryStore.h"

#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace cadrel::test {

// The service client with hooks around some operations, so a test can arrange a fault on the
// fake exactly between two requests of one operation, or rewrite a feed page.
class HookedClient : public core::APIClient {
public:
    using APIClient::APIClient;

    // Called after the named operation's own request answered (before its result is used).
    std::function<void(const QString& operation)> afterRequest;
    // Called right before the named operation's own request leaves.
    std::function<void(const QString& operation)> beforeRequest;
    // May rewrite each feed page before the pull sees it.
    std::function<void(core::SyncDelta& page)> editPage;
    int feedRequests = 0;
    // Fetches of these prompts fail with a 500 answer, whatever order they are sent in.
    QSet<qint64> failPromptIds;
    // Fetches of these prompts are answered 200 with a body that does not decode.
    QSet<qint64> garblePromptIds;
    std::function<void(int feedRequest)> beforeFeedRequest;
    // Creates reach the service, but their answers read as garbled (a proxy's page in their place).
    bool garbleCreateAnswers = false;
    // Collection updates reach the service, but their answers read as garbled.
    bool garbleCollectionUpdates = false;

    QCoro::Task<core::SyncDelta> getSyncChanges(std::optional<QString> since, std::optional<QString> cursor,
                                                std::optional<qint64> limit) override;
    QCoro::Task<core::Prompt> getPrompt(qint64 id) override;
    QCoro::Task<QList<core::Prompt>> getPrompts(core::PromptsParams params) override;
    QCoro::Task<core::Prompt> createPrompt(QJsonObject payload) override;
    QCoro::Task<QMap<QString, bool>> togglePin(qint64 id) override;
    QCoro::Task<QMap<QString, bool>> toggleArchive(qint64 id) override;
    QCoro::Task<> deletePrompt(qint64 id) override;
    QCoro::Task<core::Prompt> updatePrompt(qint64 id, QJsonObject data,
                                           std::optional<QString> stamp) override;
    QCoro::Task<> restorePrompt(qint64 id) override;
    QCoro::Task<core::PromptCollection> updateCollection(qint64 id, QJsonObject data) override;
    QCoro::Task<core::PromptCollection> createCollection(QString name, std::optional<qint64> parentId,
                                                         std::optional<QString> icon) override;
    QCoro::Task<QList<core::PromptCollection>> getCollections() override;
    QCoro::Task<QJsonObject> sharePrompt(qint64 id, std::optional<QString> password, bool clearPassword,
                                         std::optional<qint64> expiresInDays) override;

private:
    void after(const QString& operation) {
        if (afterRequest)
            afterRequest(operation);
    }
};

// A signed-in user on a fresh fake service, a store file in a temporary folder and a coordinator.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString storePath() const { return m_temp.storePath(); }
    // Drops the coordinator, client and store and opens them again from the file, as after a restart.
    void restart();
    // The store file as it stands now (what a client killed at this moment leaves on disk).
    void snapshotStore(const QString& path) const;
    // A restart from such a snapshot instead of the current file.
    void restartFrom(const QString& snapshot);
    // Kills a drain while the service holds its request number `request`: the store as it stood
    // then is taken up again by a new client. The held request is still with the service.
    void killWhileTheServiceHoldsRequest(int request);

    void pull();
    void drain();

    core::WriteOpPtr enqueue(core::WriteOpKind kind, std::optional<qint64> target,
                             const QJsonObject& payload = {}, std::optional<QString> stamp = std::nullopt);
    // As the drain leaves an operation whose request went out when the program stopped: in flight,
    // its send recorded.
    void markSent(const core::WriteOpPtr& op);
    QList<core::WriteOpPtr> allOps() const;
    core::WriteOpPtr op(const QUuid& id) const;

    qint64 addPrompt(const QString& title, QJsonObject fields = {});
    qint64 addCollection(const QString& name, QJsonObject fields = {});
    QJsonObject servicePrompt(qint64 id) const;
    QJsonObject serviceCollection(qint64 id) const;
    core::CachedPromptPtr cachedPrompt(qint64 id) const { return store->prompt(id); }
    core::CachedCollectionPtr cachedCollection(qint64 id) const { return store->collection(id); }

    // Requests received by the fake since the last clear, as "METHOD /path?query".
    QStringList requestLines() const;

    FakeService fake;
    FakeService::Account account;
    TemporaryStore m_temp;
    std::unique_ptr<core::LibraryStore> store;
    std::unique_ptr<HookedClient> api;
    std::unique_ptr<core::SyncCoordinator> sync;

private:
    void open();
};

} // namespace cadrel::test
