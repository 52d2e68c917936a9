#include "tests/sync/SyncTestFixture.h"

#include "core/api/APIClientConfig.h"
#include "core/api/APIError.h"
#include "core/api/AuthService.h"
#include "core/api/DecodingError.h"
#include "core/api/TransportError.h"
#include "core/models/User.h"
#include "core/store/PromptPayload.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/MemoryTokenStore.h"
#include "tests/support/WaitUntil.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>

#include <qcoro/qcorotask.h>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using Key = SyncCoordinator::ConflictKey;

class OutboxFaultsTest : public SyncTest {
protected:
    bool opGone(const WriteOpPtr& queued) const { return !op(queued->id()); }
    int requestsTo(const QString& prefix) const {
        int count = 0;
        for (const QString& line : requestLines())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }
};

// An expired session is not a refusal of the write: the edits wait and go out after sign-in.
TEST_F(OutboxFaultsTest, ExpiredSessionLeavesEditsPendingUntilSignIn) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    const auto first = enqueue(WriteOpKind::promptUpdate, p, {{"title", "One"}});
    const auto second = enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", "Two"}, {"prompt", "x"}});
    fake.revokeToken(account.token);
    fake.clearRequests();
    drain();
    EXPECT_EQ(fake.requestCount(), 1); // the 401 ended the drain
    EXPECT_FALSE(api->currentToken().has_value());
    EXPECT_EQ(first->status(), WriteOpStatus::pending);
    EXPECT_EQ(first->attempts(), 1);
    EXPECT_EQ(first->lastError(), QStringLiteral("Invalid or expired token")); // the answer's own text
    EXPECT_EQ(second->attempts(), 0);

    // Signed out: nothing leaves the client, nothing is given up.
    drain();
    EXPECT_EQ(fake.requestCount(), 1);
    EXPECT_EQ(first->status(), WriteOpStatus::pending);
    EXPECT_EQ(first->attempts(), 2);
    EXPECT_EQ(first->lastError(), QStringLiteral("Session expired"));

    api->setToken(fake.issueToken(account.userId));
    drain();
    EXPECT_TRUE(opGone(first));
    EXPECT_TRUE(opGone(second));
    EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("One"));
    EXPECT_EQ(fake.prompts(account.userId).size(), 2);
}

// A toggle sent twice flips the flag back.
TEST_F(OutboxFaultsTest, ToggleIsDoneOnceTheServiceAnswered) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    struct Case {
        WriteOpKind kind;
        QString operation;
        QString flag;
    };
    for (const Case& c : {Case{WriteOpKind::promptTogglePin, "togglePin", "pinned"},
                          Case{WriteOpKind::promptToggleArchive, "toggleArchive", "archived"}}) {
        SCOPED_TRACE(c.flag.toStdString());
        const auto toggle = enqueue(c.kind, p);
        // The follow-up fetch fails.
        api->afterRequest = [&](const QString& operation) {
            if (operation == c.operation)
                fake.failNext(1, 503);
        };
        drain();
        api->afterRequest = nullptr;
        EXPECT_TRUE(opGone(toggle));
        drain();
        EXPECT_TRUE(servicePrompt(p).value(c.flag).toBool());

        // Answered 2xx with a body that is not the expected map: the flag flipped all the same.
        const auto back = enqueue(c.kind, p);
        fake.failNext(1, 200, "[true]");
        drain();
        EXPECT_TRUE(opGone(back));
    }
}

TEST_F(OutboxFaultsTest, SharePasswordLeavesTheOutboxWithThePendingState) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    const qint64 c = addCollection(QStringLiteral("Collection"));
    struct Case {
        WriteOpKind kind;
        qint64 target;
        int status;
        WriteOpStatus expected;
        bool keepsPassword;
    };
    const QList<Case> cases{
        {WriteOpKind::promptShare, p, 400, WriteOpStatus::failed, false},
        {WriteOpKind::collectionShare, c, 409, WriteOpStatus::conflict, false},
        {WriteOpKind::collectionShare, c, 503, WriteOpStatus::pending, true},
    };
    for (const Case& k : cases) {
        const auto share = enqueue(k.kind, k.target, {{"password", "secret"}, {"expiresInDays", 3}});
        fake.failNext(1, k.status);
        drain();
        EXPECT_EQ(share->status(), k.expected);
        EXPECT_EQ(share->payload().contains("password"), k.keepsPassword);
        EXPECT_EQ(share->payloadJSON().contains("secret"), k.keepsPassword);
        EXPECT_EQ(share->payload().value("expiresInDays").toInt(), 3);
        store->deleteOp(share);
    }
    // What reached the disk, too.
    const auto failed = enqueue(WriteOpKind::promptShare, p, {{"password", "secret"}});
    fake.failNext(1, 400);
    drain();
    restart();
    EXPECT_FALSE(op(failed->id())->payloadJSON().contains("secret"));
}

// Edits queued offline one after another carry the same stamp; the second must not conflict
// with the user's own first edit.
TEST_F(OutboxFaultsTest, StackedOfflineUpdatesOfOnePromptAllGoThrough) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    const qint64 other = addPrompt(QStringLiteral("Other"));
    pull();
    const QString stamp = *cachedPrompt(p)->contentUpdatedAt();
    const QString otherStamp = *cachedPrompt(other)->contentUpdatedAt();
    const auto one = enqueue(WriteOpKind::promptUpdate, p, {{"title", "One"}}, stamp);
    const auto two = enqueue(WriteOpKind::promptUpdate, p, {{"prompt", "Two"}}, stamp);
    const auto favorite = enqueue(WriteOpKind::promptToggleFavorite, p, {{"favorite", true}}, stamp);
    const auto three = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Three"}}, stamp);
    const auto untouched = enqueue(WriteOpKind::promptUpdate, other, {{"title", "Other edit"}}, otherStamp);
    // The first goes through, the second waits; the rest follow after a restart.
    api->afterRequest = [&](const QString&) {
        api->afterRequest = nullptr;
        fake.failNext(1, 503);
    };
    drain();
    restart();
    drain();
    drain();
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_TRUE(sync->conflicts().isEmpty());
    const QJsonObject service = servicePrompt(p);
    EXPECT_EQ(service.value("title").toString(), QStringLiteral("Three"));
    EXPECT_EQ(service.value("prompt").toString(), QStringLiteral("Two"));
    EXPECT_TRUE(service.value("favorite").toBool());
    EXPECT_EQ(servicePrompt(other).value("title").toString(), QStringLiteral("Other edit"));
}

TEST_F(OutboxFaultsTest, UpdateOnAStaleStampStillConflicts) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    const QString stamp = *cachedPrompt(p)->contentUpdatedAt();
    // Someone else edits the prompt on another device.
    QCoro::waitFor(api->updatePrompt(p, QJsonObject{{"title", "Elsewhere"}}, std::nullopt));
    const auto mine = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Mine"}}, stamp);
    const auto again = enqueue(WriteOpKind::promptUpdate, p, {{"title", "Mine again"}}, stamp);
    drain();
    EXPECT_EQ(mine->status(), WriteOpStatus::conflict);
    EXPECT_EQ(again->status(), WriteOpStatus::conflict);
    EXPECT_TRUE(sync->conflict(Key{SyncKind::prompt, p}).has_value());
    EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("Elsewhere"));
}

// Trash, restore, pin and archive move the service's stamp too; edits the user queued after them
// were made on top of them and must go through, not conflict.
TEST_F(OutboxFaultsTest, EditsQueuedAfterTheUsersOwnStampMovesGoThrough) {
    const QList<QList<WriteOpKind>> cases{{WriteOpKind::promptTogglePin},
                                          {WriteOpKind::promptToggleArchive},
                                          {WriteOpKind::promptDelete},
                                          {WriteOpKind::promptDelete, WriteOpKind::promptRestore}};
    for (const QList<WriteOpKind>& moves : cases) {
        SCOPED_TRACE(WriteOpKinds::rawValue(moves.last()).toStdString());
        const qint64 p = addPrompt(QStringLiteral("Prompt"));
        pull();
        const QString stamp = *cachedPrompt(p)->contentUpdatedAt();
        for (WriteOpKind kind : moves)
            enqueue(kind, p);
        enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited after"}}, stamp);
        enqueue(WriteOpKind::promptToggleFavorite, p, {{"favorite", true}}, stamp);
        drain();
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        const QJsonObject service = servicePrompt(p);
        EXPECT_EQ(service.value("title").toString(), QStringLiteral("Edited after"));
        EXPECT_TRUE(service.value("favorite").toBool());
        // The cache holds the service's latest stamp, so the next edit goes through too.
        EXPECT_EQ(cachedPrompt(p)->contentUpdatedAt(), service.value("content_updated_at").toString());
    }
}

// The program stopped while these were under way (their in-flight mark is in the store): the
// service may or may not have applied them. A resend must neither flip a flag back nor make a
// second record, and must still do the work when the first send never arrived.
TEST_F(OutboxFaultsTest, OperationsLeftInFlightLookAtTheServiceBeforeSendingAgain) {
    const qint64 applied = addPrompt(QStringLiteral("Applied"));
    const qint64 notApplied = addPrompt(QStringLiteral("Not applied"));
    pull();
    const auto inFlight = [&](WriteOpKind kind, std::optional<qint64> target, const QJsonObject& payload) {
        const WriteOpPtr queued = enqueue(kind, target, payload);
        markSent(queued);
    };
    inFlight(WriteOpKind::promptTogglePin, applied, {{"pinned", true}});
    inFlight(WriteOpKind::promptToggleArchive, applied, {{"archived", true}});
    inFlight(WriteOpKind::promptTogglePin, notApplied, {{"pinned", true}});
    inFlight(WriteOpKind::collectionCreate, std::nullopt, {{"name", "Made"}});
    inFlight(WriteOpKind::collectionCreate, std::nullopt, {{"name", "Never made"}});
    inFlight(WriteOpKind::promptCreate, std::nullopt, {{"title", "New"}, {"prompt", "Body"}});
    // What reached the service before the program stopped.
    QCoro::waitFor(api->togglePin(applied));
    QCoro::waitFor(api->toggleArchive(applied));
    fake.addCollection(account.userId, QJsonObject{{"name", "Made"}});
    addPrompt(QStringLiteral("New"), {{"prompt", "Body"}});

    restart();
    drain();
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_TRUE(servicePrompt(applied).value("pinned").toBool());
    EXPECT_TRUE(servicePrompt(applied).value("archived").toBool());
    EXPECT_TRUE(servicePrompt(notApplied).value("pinned").toBool());
    EXPECT_TRUE(cachedPrompt(applied)->pinned());
    QStringList names;
    for (const QJsonValue& collection : fake.collections(account.userId))
        names.append(collection.toObject().value("name").toString());
    names.sort();
    EXPECT_EQ(names, (QStringList{"Made", "Never made"}));
    int news = 0;
    for (const QJsonValue& prompt : fake.prompts(account.userId))
        news += prompt.toObject().value("title").toString() == QStringLiteral("New") ? 1 : 0;
    EXPECT_EQ(news, 1);
    EXPECT_EQ(store->allCollections().size(), 2);
}

// The service did the work but the connection broke before its answer arrived: sent blindly again,
// a toggle would flip back and a create would make a second record.
TEST_F(OutboxFaultsTest, OperationsWhoseAnswerWasLostAreCheckedBeforeGoingAgain) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    enqueue(WriteOpKind::promptTogglePin, p, {{"pinned", true}});
    enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", "New"}, {"prompt", "Body"}});
    // The first answer of each is lost.
    QSet<QString> lost;
    api->afterRequest = [&](const QString& operation) {
        const bool watched =
            operation == QStringLiteral("togglePin") || operation == QStringLiteral("createPrompt");
        if (watched && !lost.contains(operation)) {
            lost.insert(operation);
            throw TransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
        }
    };
    drain();
    drain();
    drain();
    api->afterRequest = nullptr;
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_TRUE(servicePrompt(p).value("pinned").toBool());
    EXPECT_EQ(fake.prompts(account.userId).size(), 2);
}

// The look at the service before sending again can fail too; the operation must then still be
// treated as possibly sent, or the next drain would flip the flag back or make a second record.
TEST_F(OutboxFaultsTest, OperationsWhoseCheckFailedStayInFlight) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    struct Case {
        WriteOpKind kind;
        std::optional<qint64> target;
        QJsonObject payload;
        std::function<void()> madeOnTheService;
    };
    const QList<Case> cases{
        {WriteOpKind::promptTogglePin, p, {{"pinned", true}}, [&] { QCoro::waitFor(api->togglePin(p)); }},
        {WriteOpKind::promptCreate,
         std::nullopt,
         {{"title", "New"}, {"prompt", "Body"}},
         [&] {
             addPrompt(QStringLiteral("New"), {{"prompt", "Body"}});
         }},
        {WriteOpKind::collectionCreate,
         std::nullopt,
         {{"name", "Made"}},
         [&] {
             fake.addCollection(account.userId, QJsonObject{{"name", "Made"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WriteOpKinds::rawValue(c.kind).toStdString());
        const WriteOpPtr queued = enqueue(c.kind, c.target, c.payload);
        markSent(queued);
        c.madeOnTheService();

        restart();
        fake.failNext(1, 503);
        drain();
        ASSERT_TRUE(op(queued->id()));
        EXPECT_EQ(op(queued->id())->status(), WriteOpStatus::inFlight);
        drain();
        EXPECT_TRUE(store->allWriteOps().isEmpty());
    }
    EXPECT_TRUE(servicePrompt(p).value("pinned").toBool());
    EXPECT_EQ(fake.prompts(account.userId).size(), 2);
    EXPECT_EQ(fake.collections(account.userId).size(), 1);
}

// An update that reached the service before the program stopped moved the service's stamp; sent
// again with the stamp it carries it would conflict with itself, and so would the edits queued
// after it.
TEST_F(OutboxFaultsTest, UpdatesLeftInFlightDoNotConflictWithThemselves) {
    for (const bool arrived : {true, false}) {
        SCOPED_TRACE(arrived ? "arrived" : "never arrived");
        const qint64 p = addPrompt(QStringLiteral("Prompt"));
        pull();
        const QString stamp = *cachedPrompt(p)->contentUpdatedAt();
        QJsonObject first = *PromptPayload::full(*cachedPrompt(p));
        first.insert("title", "First");
        const auto update = enqueue(WriteOpKind::promptUpdate, p, first, stamp);
        markSent(update);
        QJsonObject second = first;
        second.insert("favorite", true);
        enqueue(WriteOpKind::promptToggleFavorite, p, second, stamp);
        if (arrived)
            QCoro::waitFor(api->updatePrompt(p, first, stamp));

        restart();
        drain();
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("First"));
        EXPECT_TRUE(servicePrompt(p).value("favorite").toBool());
    }
}

// Pin, archive and trash answer without the prompt's new stamp; when the fetch that brings it
// fails, edits queued after them (before or after that fetch) must not conflict with the user's
// own move.
TEST_F(OutboxFaultsTest, EditsQueuedAfterAMoveWhoseStampCouldNotBeFetchedStillGoThrough) {
    struct Case {
        WriteOpKind kind;
        QJsonObject intended;
        bool editQueuedLater;
    };
    const QList<Case> cases{
        {WriteOpKind::promptTogglePin, {{"pinned", true}}, false},
        {WriteOpKind::promptToggleArchive, {{"archived", true}}, false},
        {WriteOpKind::promptDelete, {}, false},
        {WriteOpKind::promptTogglePin, {{"pinned", true}}, true},
        {WriteOpKind::promptToggleArchive, {{"archived", true}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WriteOpKinds::rawValue(c.kind).toStdString() + (c.editQueuedLater ? " later" : ""));
        const qint64 p = addPrompt(QStringLiteral("Prompt"));
        pull();
        const auto edit = [&] {
            enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited after"}},
                    cachedPrompt(p)->contentUpdatedAt());
        };
        enqueue(c.kind, p, c.intended);
        if (!c.editQueuedLater)
            edit();
        api->failPromptIds.insert(p);
        drain();
        api->failPromptIds.clear();
        if (c.editQueuedLater)
            edit();
        drain();
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        const QJsonObject service = servicePrompt(p);
        EXPECT_EQ(service.value("title").toString(), QStringLiteral("Edited after"));
        EXPECT_EQ(service.value("pinned").toBool(), c.kind == WriteOpKind::promptTogglePin);
        EXPECT_EQ(service.value("archived").toBool(), c.kind == WriteOpKind::promptToggleArchive);
        EXPECT_EQ(service.value("deletedAt").isString(), c.kind == WriteOpKind::promptDelete);
    }
}

// Trash and restore move the service's stamp even when nothing else of the prompt is queued: the
// cache takes the new one, so an edit made afterwards (in the trash, or once restored) is the
// user's own next change, not a conflict with it.
TEST_F(OutboxFaultsTest, EditsMadeAfterATrashOrRestoreSentOnTheirOwnGoThrough) {
    const QList<QList<WriteOpKind>> cases{{WriteOpKind::promptDelete},
                                          {WriteOpKind::promptDelete, WriteOpKind::promptRestore}};
    for (const QList<WriteOpKind>& moves : cases) {
        SCOPED_TRACE(WriteOpKinds::rawValue(moves.last()).toStdString());
        const qint64 p = addPrompt(QStringLiteral("Prompt"));
        pull();
        for (WriteOpKind kind : moves) {
            enqueue(kind, p);
            drain();
        }
        enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited after"}},
                cachedPrompt(p)->contentUpdatedAt());
        drain();
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        const QJsonObject service = servicePrompt(p);
        EXPECT_EQ(service.value("title").toString(), QStringLiteral("Edited after"));
        EXPECT_EQ(service.value("deletedAt").isString(), moves.size() == 1);
        EXPECT_EQ(cachedPrompt(p)->contentUpdatedAt(), service.value("content_updated_at").toString());
    }
}

// A trash or restore the service applied before the program stopped is read back, not sent again,
// and the edit queued behind it (on the stamp from before it) still goes through.
TEST_F(OutboxFaultsTest, TrashAndRestoreLeftInFlightAreReadBackNotSentAgain) {
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore" : "trash");
        const qint64 p = addPrompt(QStringLiteral("Prompt"));
        pull();
        if (restore) {
            fake.deletePrompt(account.userId, p);
            pull();
        }
        ASSERT_TRUE(cachedPrompt(p));
        const WriteOpPtr move = enqueue(restore ? WriteOpKind::promptRestore : WriteOpKind::promptDelete, p);
        enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited after"}},
                cachedPrompt(p)->contentUpdatedAt());
        markSent(move);
        // What reached the service before the program stopped.
        if (restore)
            QCoro::waitFor(api->restorePrompt(p));
        else
            QCoro::waitFor(api->deletePrompt(p));

        restart();
        fake.clearRequests();
        drain();
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_EQ(requestsTo(QStringLiteral("DELETE /api/prompts/")) +
                      requestsTo(QStringLiteral("POST /api/prompts/")),
                  0);
        const QJsonObject service = servicePrompt(p);
        EXPECT_EQ(service.value("title").toString(), QStringLiteral("Edited after"));
        EXPECT_EQ(service.value("deletedAt").isString(), !restore);
    }
}

// An edit queued while a pin is under way carries the stamp from before the pin. Whichever of the
// client's store writes after the pin's answer it is killed at, the restart finds the pin done or
// still owed together with a matching stamp on the edit, never the pin's stamp in the cache with
// the pin still owed and the edit on the old stamp.
TEST_F(OutboxFaultsTest, AnEditQueuedDuringAPinSurvivesAKillAtAnyWriteAfterThePinsAnswer) {
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE(killAt);
        const qint64 p = addPrompt(QStringLiteral("Prompt %1").arg(killAt));
        pull();
        const QString snapshot = m_temp.filePath(QStringLiteral("killed-%1.store").arg(killAt));
        bool pinAnswered = false;
        int writes = 0;
        const QMetaObject::Connection watch = QObject::connect(store.get(), &LibraryStore::changed, [&] {
            if (pinAnswered && writes++ == killAt)
                snapshotStore(snapshot);
        });
        enqueue(WriteOpKind::promptTogglePin, p, {{"pinned", true}});
        api->afterRequest = [&](const QString& operation) {
            if (operation != QStringLiteral("togglePin"))
                return;
            pinAnswered = true;
            enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited"}}, cachedPrompt(p)->contentUpdatedAt());
        };
        drain();
        api->afterRequest = nullptr;
        QObject::disconnect(watch);
        if (writes <= killAt)
            break; // no write left to be killed at

        restartFrom(snapshot);
        drain();
        EXPECT_TRUE(store->allWriteOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        const QJsonObject service = servicePrompt(p);
        EXPECT_EQ(service.value("title").toString(), QStringLiteral("Edited"));
        EXPECT_TRUE(service.value("pinned").toBool());
    }
}

// A pin made while the network is down, before the client knows it: the drain finds no service,
// so the session goes offline and the status says why the change is still owed; it is sent once.
TEST_F(OutboxFaultsTest, ADrainThatFindsNoServiceShowsTheChangesOwed) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    APIClientConfig config{QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), QStringLiteral("macos"),
                           QStringLiteral("CadrelTest/1.0"), QStringLiteral("1.0")};
    APIClient unreachable(config, nullptr, std::make_unique<MemoryTokenStore>(account.token));
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    {
        SyncCoordinator offlineSync(&unreachable, store.get());
        AuthService auth(&unreachable);
        offlineSync.followSession(&auth);
        cadrel::test::awaitTask(auth.finalizeSignIn(account.token, *User::fromJson(*fake.user(account.userId))));
        ASSERT_FALSE(offlineSync.isOffline());
        const auto pin = enqueue(WriteOpKind::promptTogglePin, p, {{"pinned", true}});
        QCoro::waitFor(offlineSync.drainSettled());
        QCoro::waitFor(offlineSync.drainQueue());
        EXPECT_TRUE(offlineSync.isOffline());
        EXPECT_TRUE(auth.isAuthenticated());
        EXPECT_FALSE(offlineSync.lastError().isNull());
        EXPECT_EQ(pin->status(), WriteOpStatus::pending); // refused: it never left
        // Asking again while the service is still out of reach changes nothing.
        offlineSync.requestSync();
        EXPECT_TRUE(offlineSync.isOffline());
    }
    drain();
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_TRUE(sync->lastError().isNull());
    EXPECT_TRUE(servicePrompt(p).value("pinned").toBool());
    EXPECT_EQ(requestsTo(QStringLiteral("POST /api/prompts/%1/pin").arg(p)), 1);
}

// The answer to an earlier operation is not the user's latest version while later operations of
// the same record are still owed: the store keeps what the user made, so an edit made meanwhile
// (its payload is built from the store) does not send an older version back.
TEST_F(OutboxFaultsTest, AnswersToEarlierOperationsKeepTheUsersLaterChanges) {
    const qint64 parent = addCollection(QStringLiteral("Parent"));
    const qint64 folder = addCollection(QStringLiteral("Folder"));
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    FakeSyncEngine engine;
    LocalWrites writes(*store, engine);
    const CachedCollectionPtr collection = cachedCollection(folder);
    const CachedPromptPtr prompt = cachedPrompt(p);
    writes.updateCollection(collection, QStringLiteral("Renamed"), std::nullopt, std::nullopt);
    PromptEdit one;
    one.title = QStringLiteral("One");
    writes.updatePrompt(prompt, one);
    writes.placeCollections({{folder, parent, 3}});
    PromptEdit two;
    two.title = QStringLiteral("Two");
    writes.updatePrompt(prompt, two);

    // The rename and the first title go through; the move and the second title wait.
    api->afterRequest = [&](const QString& operation) {
        if (operation == QStringLiteral("updatePrompt"))
            fake.failNext(1, 503);
    };
    drain();
    api->afterRequest = nullptr;
    ASSERT_EQ(store->allWriteOps().size(), 2);
    EXPECT_EQ(collection->parentId(), std::optional<qint64>(parent));
    EXPECT_EQ(prompt->title(), QStringLiteral("Two"));

    // Edits made now are built from the store.
    writes.updateCollection(collection, QStringLiteral("Renamed again"), std::nullopt,
                            collection->parentId());
    PromptEdit text;
    text.promptText = QStringLiteral("New text");
    writes.updatePrompt(prompt, text);
    drain();
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_EQ(serviceCollection(folder).value("parentId").toInteger(), parent);
    EXPECT_EQ(serviceCollection(folder).value("name").toString(), QStringLiteral("Renamed again"));
    EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("Two"));
    EXPECT_EQ(servicePrompt(p).value("prompt").toString(), QStringLiteral("New text"));
}

// Provisional collections whose creates died with the program: once no create is owed for one,
// it leaves the sidebar; the real record takes its place when the create went through.
TEST_F(OutboxFaultsTest, ProvisionalCollectionsLeftByAnEarlierRunAreSettledAtStart) {
    const auto provisional = [&](qint64 id, const QString& name) {
        PromptCollection row;
        row.id = id;
        row.name = name;
        store->upsertFromServer(row);
    };
    provisional(-11, QStringLiteral("Orphan"));
    provisional(-12, QStringLiteral("Owed"));
    const auto create = enqueue(WriteOpKind::collectionCreate, std::nullopt, {{"name", "Owed"}});
    markSent(create);
    const qint64 made = fake.addCollection(account.userId, QJsonObject{{"name", "Owed"}});

    restart();
    drain();
    EXPECT_FALSE(cachedCollection(-11));
    EXPECT_FALSE(cachedCollection(-12));
    EXPECT_TRUE(cachedCollection(made));
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_EQ(fake.collections(account.userId).size(), 1);
}

// Answers that ask the client to come back later leave the change owed (never given up, and never
// overtaken by the change behind it), and the later drain makes it on the service exactly once: a
// time-out may come after the service acted, so a create or toggle answered so is looked for on the
// service before it goes again.
TEST_F(OutboxFaultsTest, ChangesTheServiceAsksToSendLaterAreMadeOnce) {
    struct Case {
        const char* name;
        int status;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool serviceActed; // the answer came after the service had made the change
    };
    const Case cases[] = {
        {"too many requests", 429, {}, false},
        {"too many requests, retry after a second", 429, {{"Retry-After", "1"}}, false},
        {"unavailable, retry after a second", 503, {{"Retry-After", "1"}}, false},
        {"request time-out", 408, {}, false},
        {"request time-out after the service acted", 408, {}, true},
        {"gateway time-out after the service acted", 504, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const qint64 p = addPrompt(QStringLiteral("Pinned: ") + name);
        pull();
        const QUuid create = enqueue(WriteOpKind::promptCreate, std::nullopt,
                                     {{"title", name}, {"prompt", QStringLiteral("Body of ") + name}})
                                 ->id();
        const QUuid pin = enqueue(WriteOpKind::promptTogglePin, p, {{"pinned", true}})->id();
        enqueue(WriteOpKind::promptUpdate, p, {{"title", QStringLiteral("Edited: ") + name}});

        // The first send of the create and of the pin each meet the answer.
        QSet<QString> answered;
        const auto firstSend = [&](const QString& operation) {
            if (operation != QStringLiteral("createPrompt") && operation != QStringLiteral("togglePin"))
                return false;
            if (answered.contains(operation))
                return false;
            answered.insert(operation);
            return true;
        };
        if (c.serviceActed) {
            api->afterRequest = [&](const QString& operation) {
                if (firstSend(operation))
                    throw APIError::serverError(QStringLiteral("Timed out"), c.status);
            };
        } else {
            api->beforeRequest = [&](const QString& operation) {
                if (firstSend(operation))
                    fake.answerNext(1, c.status, R"({"error":"Come back later"})", c.headers);
            };
        }
        fake.clearRequests();
        drain();
        ASSERT_TRUE(op(create));
        EXPECT_TRUE(op(create)->status() == WriteOpStatus::pending ||
                    op(create)->status() == WriteOpStatus::inFlight)
            << op(create)->statusRaw().toStdString();
        EXPECT_EQ(requestLines(), QStringList{QStringLiteral("POST /api/prompts")});

        EXPECT_TRUE(waitUntil(
            [&] {
                if (!sync->isDraining())
                    sync->requestDrain();
                return store->allWriteOps().isEmpty();
            },
            60000));
        api->afterRequest = nullptr;
        api->beforeRequest = nullptr;
        EXPECT_TRUE(answered.contains(QStringLiteral("togglePin")));
        int copies = 0;
        for (const QJsonValue& prompt : fake.prompts(account.userId))
            copies += prompt.toObject().value("title").toString() == name ? 1 : 0;
        EXPECT_EQ(copies, 1);
        EXPECT_TRUE(servicePrompt(p).value("pinned").toBool());
        EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("Edited: ") + name);
        EXPECT_FALSE(op(pin));
    }
}

// A second program with the same library file open (a start the single-instance guard missed)
// sends nothing: each change goes out once, from the program that opened the file first, and what
// the second queued goes out from the next program to open the file on its own.
TEST_F(OutboxFaultsTest, OnlyTheProgramHoldingTheLibrarySendsItsOutbox) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", "Made once"}, {"prompt", "Body"}});

    const APIClientConfig config{fake.baseUrl(), QStringLiteral("macos"), QStringLiteral("CadrelTest/1.0"),
                                 QStringLiteral("1.0")};
    {
        APIClient secondClient(config, nullptr, std::make_unique<MemoryTokenStore>(account.token));
        LibraryStore secondStore(LibraryStoreConfig::onDisk(storePath()));
        SyncCoordinator second(&secondClient, &secondStore);
        ASSERT_EQ(secondStore.pendingWriteOps().size(), 1);
        secondStore.enqueue(std::make_shared<WriteOp>(QUuid::createUuid(), WriteOpKind::promptTogglePin, p,
                                                      QJsonObject{{"pinned", true}}, std::nullopt));
        fake.clearRequests();
        QCoro::waitFor(second.drainQueue());
        EXPECT_EQ(fake.requestCount(), 0);
        EXPECT_FALSE(second.lastError().isEmpty());

        drain();
        EXPECT_EQ(fake.prompts(account.userId).size(), 2);
        QCoro::waitFor(second.drainQueue());
    }
    restart();
    drain();
    EXPECT_TRUE(store->allWriteOps().isEmpty());
    EXPECT_EQ(fake.prompts(account.userId).size(), 2);
    EXPECT_TRUE(servicePrompt(p).value("pinned").toBool());
    EXPECT_EQ(requestLines().count(QStringLiteral("POST /api/prompts")), 1);
    EXPECT_EQ(requestLines().count(QStringLiteral("POST /api/prompts/%1/pin").arg(p)), 1);
}

} // namespace
} // namespace cadrel::test
