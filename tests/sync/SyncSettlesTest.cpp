#include "core/store/KVMetadataKey.h"
#include "core/sync/ChangePull.h"
#include "core/sync/ConflictResolver.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/StoreRoom.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <qcoro/qcorotask.h>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;
using Key = SyncEngine::ConflictKey;

// Every change settles: a conflict ends once the user chose, a held or unreadable record never
// stops the feed or is lost behind its cursor, and a restart quicker than the service applies
// nothing twice. Against the fake service over HTTP, with the store on disk.
class SyncSettlesTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        makeWriters();
    }
    void TearDown() override {
        resolver.reset();
        writes.reset();
        SyncTest::TearDown();
    }

    void makeWriters() {
        writes = std::make_unique<LocalWrites>(*store, *sync);
        resolver = std::make_unique<ConflictResolver>(*api, *writes, *sync);
    }
    // As after a restart of the application: everything read again from the store file.
    void reopen() {
        resolver.reset();
        writes.reset();
        restart();
        makeWriters();
    }
    void settle() {
        QCoro::waitFor(sync->drainSettled());
        ASSERT_TRUE(waitUntil([&] { return !sync->isPulling() && !sync->isDraining(); }));
    }
    void editTitle(qint64 id, const QString& title) {
        PromptEdit edit;
        edit.title = title;
        ASSERT_TRUE(writes->updatePrompt(cachedPrompt(id), edit));
        settle();
    }
    std::optional<QString> metadata(const char* key) const {
        return store->metadata(QString::fromLatin1(key));
    }
    int requestsStartingWith(const QString& prefix) const {
        int count = 0;
        for (const QString& line : requestLines())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }

    // A prompt edited here while the service took another edit: the drain meets a conflict.
    qint64 conflictedPrompt() {
        const qint64 id = addPrompt(QStringLiteral("Shared"));
        pull();
        fake.updatePrompt(account.userId, id, {{"title", "Theirs"}});
        editTitle(id, QStringLiteral("Mine"));
        EXPECT_TRUE(sync->conflict(Key{SyncKind::prompt, id}));
        return id;
    }

    std::unique_ptr<LocalWrites> writes;
    std::unique_ptr<ConflictResolver> resolver;
};

struct Settling {
    bool keepMine;
    bool restartFirst;
};

class ConflictSettlesTest : public SyncSettlesTest, public ::testing::WithParamInterface<Settling> {};

// Either choice ends the conflict for good: the rejected update leaves the outbox with it, the
// prompt is synced, and what the service changes afterwards reaches the cache with the next pull
// (a conflict op left behind would hold the prompt and the pull would pass over it for ever).
TEST_P(ConflictSettlesTest, ChoiceEndsTheConflictAndLaterServiceEditsArrive) {
    const Settling settling = GetParam();
    const qint64 id = conflictedPrompt();
    const Key key{SyncKind::prompt, id};
    pull(); // the conflict holds the user's version: the service's is not taken yet
    EXPECT_EQ(cachedPrompt(id)->title(), "Mine");
    if (settling.restartFirst) {
        reopen();
        ASSERT_TRUE(sync->conflict(key)) << "the banner has nothing to show after a restart";
        EXPECT_EQ(sync->conflict(key)->message, "This prompt was changed on another device");
    }

    if (settling.keepMine) {
        ASSERT_TRUE(resolver->keepMine(key));
        settle();
        EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine");
    } else {
        ASSERT_TRUE(QCoro::waitFor(resolver->useServer(key)));
        settle();
    }
    EXPECT_EQ(cachedPrompt(id)->title(), settling.keepMine ? "Mine" : "Theirs");
    EXPECT_EQ(cachedPrompt(id)->syncState(), SyncState::synced);
    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_FALSE(sync->conflict(key));

    fake.updatePrompt(account.userId, id, {{"prompt", "Edited on the web afterwards"}});
    pull();
    EXPECT_EQ(cachedPrompt(id)->promptText(), "Edited on the web afterwards");
    reopen();
    EXPECT_TRUE(sync->conflicts().isEmpty());
    EXPECT_EQ(cachedPrompt(id)->promptText(), "Edited on the web afterwards");
}

INSTANTIATE_TEST_SUITE_P(Choices, ConflictSettlesTest,
                         ::testing::Values(Settling{true, false}, Settling{false, false},
                                           Settling{true, true}, Settling{false, true}),
                         [](const auto& info) {
                             return std::string(info.param.keepMine ? "KeepMine" : "UseServer") +
                                    (info.param.restartFirst ? "AfterRestart" : "");
                         });

// Changes made after the rejected edit that the service took (a pin brings the service's stamp, so
// a favourite after it goes through) stay as the user left them when they keep their version.
TEST_F(SyncSettlesTest, KeepMineSendsTheLatestStateNotTheRejectedOne) {
    const qint64 id = conflictedPrompt();
    ASSERT_TRUE(writes->togglePin(cachedPrompt(id)));
    settle();
    ASSERT_TRUE(writes->toggleFavorite(cachedPrompt(id)));
    settle();
    // The favourite goes out with the whole record, the user's title in it: while the other
    // device's title is still in question it meets that change too, and waits for the choice.
    ASSERT_FALSE(servicePrompt(id).value("favorite").toBool());
    ASSERT_EQ(servicePrompt(id).value("title").toString(), "Theirs");

    ASSERT_TRUE(resolver->keepMine(Key{SyncKind::prompt, id}));
    settle();
    EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine");
    EXPECT_TRUE(servicePrompt(id).value("favorite").toBool());
    EXPECT_TRUE(servicePrompt(id).value("pinned").toBool());
    EXPECT_TRUE(allOps().isEmpty());
}

// Edits the user makes while a conflict waits for their choice, and that are still owed when they
// keep their version (offline, or a stop before they left), were made on that version: they go out
// with it and meet no conflict of their own, however they are queued around it.
TEST_F(SyncSettlesTest, EditsOwedWhenTheUserKeepsTheirVersionGoOutWithIt) {
    for (const bool restartFirst : {false, true}) {
        SCOPED_TRACE(restartFirst ? "restarted before they left" : "offline until they left");
        const qint64 id = conflictedPrompt();
        const Key key{SyncKind::prompt, id};
        fake.stop();
        editTitle(id, QStringLiteral("Mine again"));
        ASSERT_TRUE(writes->toggleFavorite(cachedPrompt(id)));
        ASSERT_TRUE(resolver->keepMine(key));
        if (restartFirst)
            reopen();
        fake.restart();
        drain();
        settle();
        EXPECT_FALSE(sync->conflict(key)) << "the user's own edits met the change they had settled";
        EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine again");
        EXPECT_TRUE(servicePrompt(id).value("favorite").toBool());
        EXPECT_EQ(cachedPrompt(id)->syncState(), SyncState::synced);
        EXPECT_TRUE(allOps().isEmpty());
    }
}

// "Keep mine" pressed while the user's own later edit of the prompt is on its way: that edit went
// out on the stamp the choice replaced and is refused for it, though the only change it met is the
// one the user just settled. It goes again on the kept version's stamp, in this run or, after a stop
// before the refusal came back, in the next: no conflict, now or later, and the service ends with
// the user's latest.
TEST_F(SyncSettlesTest, KeepMineWhileTheUsersLaterEditIsOnItsWayMeetsNoConflict) {
    for (const bool restartFirst : {false, true}) {
        SCOPED_TRACE(restartFirst ? "stopped before the refusal came back" : "refused in the same run");
        const QString latest =
            restartFirst ? QStringLiteral("Mine, then stopped") : QStringLiteral("Mine again");
        const qint64 id = conflictedPrompt();
        const Key key{SyncKind::prompt, id};
        fake.clearRequests();
        fake.holdRequest(1);
        PromptEdit edit;
        edit.title = latest;
        ASSERT_TRUE(writes->updatePrompt(cachedPrompt(id), edit));
        ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
        ASSERT_EQ(requestLines().size(), 1);
        ASSERT_TRUE(requestLines().constFirst().startsWith(QStringLiteral("PUT /api/prompts/")));
        ASSERT_TRUE(resolver->keepMine(key));
        if (restartFirst) {
            const QString snapshot = m_temp.filePath(QStringLiteral("kept-while-out.store"));
            snapshotStore(snapshot);
            resolver.reset();
            writes.reset();
            restartFrom(snapshot);
            makeWriters();
            fake.releaseHeldRequest(true);
            ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
            sync->setServiceRequestTimeout(300ms);
            drain();
        } else {
            fake.releaseHeldRequest(true);
        }
        ASSERT_TRUE(waitUntil(
            [&] { return !sync->isDraining() && (allOps().isEmpty() || sync->conflict(key).has_value()); }));
        settle();
        EXPECT_FALSE(sync->conflict(key)) << "the user's own edit met the change they had just settled";
        EXPECT_EQ(servicePrompt(id).value("title").toString(), latest);
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_EQ(cachedPrompt(id)->syncState(), SyncState::synced);
        pull();
        reopen();
        drain();
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_EQ(cachedPrompt(id)->title(), latest);
    }
}

TEST_F(SyncSettlesTest, CollectionConflictIsListedAndSettled) {
    const qint64 id = addCollection(QStringLiteral("Folder"));
    pull();
    const Key key{SyncKind::collection, id};
    for (const bool keepMine : {false, true}) {
        fake.failNext(1, 409, R"({"error":"The collection changed elsewhere","code":"CONFLICT"})");
        ASSERT_TRUE(writes->updateCollection(cachedCollection(id), QStringLiteral("Mine"), std::nullopt,
                                             std::nullopt));
        settle();
        ASSERT_TRUE(sync->conflict(key));
        EXPECT_EQ(sync->conflict(key)->message, "The collection changed elsewhere");
        reopen();
        ASSERT_TRUE(sync->conflict(key));
        if (keepMine) {
            ASSERT_TRUE(resolver->keepMine(key));
            settle();
        } else {
            ASSERT_TRUE(QCoro::waitFor(resolver->useServer(key)));
        }
        EXPECT_EQ(serviceCollection(id).value("name").toString(), keepMine ? "Mine" : "Folder");
        EXPECT_EQ(cachedCollection(id)->name(), keepMine ? "Mine" : "Folder");
        EXPECT_EQ(cachedCollection(id)->syncState(), SyncState::synced);
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_FALSE(sync->conflict(key));
    }
}

// "Use server" answered after its account signed out and another signed in: the first account's
// record never enters the next one's library.
TEST_F(SyncSettlesTest, UseServerAnsweredAfterTheAccountEndedStoresNothing) {
    const qint64 id = conflictedPrompt();
    fake.holdRequest(1);
    QCoro::Task<bool> choosing = resolver->useServer(Key{SyncKind::prompt, id});
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    ASSERT_TRUE(sync->resetForSignOut());
    const FakeService::Account other = fake.addSignedInUser(QStringLiteral("other"));
    api->setToken(other.token);
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(other.userId)));
    fake.releaseHeldRequest(true);
    EXPECT_FALSE(QCoro::waitFor(choosing));
    EXPECT_TRUE(store->allPrompts(true).isEmpty());
    EXPECT_FALSE(resolver->lastError().isEmpty());
}

TEST_F(SyncSettlesTest, UseServerOfflineChangesNothing) {
    const qint64 id = conflictedPrompt();
    fake.stop();
    EXPECT_FALSE(QCoro::waitFor(resolver->useServer(Key{SyncKind::prompt, id})));
    EXPECT_FALSE(resolver->lastError().isEmpty());
    EXPECT_TRUE(sync->conflict(Key{SyncKind::prompt, id}));
    EXPECT_EQ(allOps().size(), 1);
    EXPECT_EQ(cachedPrompt(id)->title(), "Mine");
}

// Keep mine on a prompt the user also moved to the trash. The service takes no edit of a prompt in
// its trash: the kept version must still reach it, and the prompt end in the trash, whether the
// trash left before the choice or was still queued.
TEST_F(SyncSettlesTest, KeepMineOfAPromptInTheTrashLandsWithTheTrash) {
    fake.setTrashRefusesEdits(true);
    for (const bool trashSent : {true, false}) {
        SCOPED_TRACE(trashSent ? "trash sent first" : "trash still queued");
        const qint64 id = conflictedPrompt();
        const Key key{SyncKind::prompt, id};
        if (!trashSent)
            fake.failNext(1, 503);
        ASSERT_TRUE(writes->moveToTrash(cachedPrompt(id)));
        settle();
        ASSERT_EQ(servicePrompt(id).value("deletedAt").isString(), trashSent);

        ASSERT_TRUE(resolver->keepMine(key));
        settle();
        EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine");
        EXPECT_TRUE(servicePrompt(id).value("deletedAt").isString());
        EXPECT_EQ(cachedPrompt(id)->title(), "Mine");
        EXPECT_TRUE(cachedPrompt(id)->deletedAt());
        EXPECT_EQ(cachedPrompt(id)->syncState(), SyncState::synced);
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_FALSE(sync->conflict(key));
        EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    }
}

// "Keep mine" replaces the service's version the conflict met, not one made elsewhere after it:
// with the kept version still owed (offline, or across a restart) a web edit that comes meanwhile
// meets a conflict of its own, and the next "Keep mine" replaces that one, as the user then chose.
TEST_F(SyncSettlesTest, AKeptVersionDoesNotOverwriteAChangeMadeElsewhereAfterTheChoice) {
    for (const bool restartFirst : {false, true}) {
        SCOPED_TRACE(restartFirst ? "restarted before it left" : "offline until it left");
        const qint64 id = conflictedPrompt();
        const Key key{SyncKind::prompt, id};
        fake.stop();
        ASSERT_TRUE(resolver->keepMine(key));
        settle();
        ASSERT_FALSE(sync->conflict(key));
        fake.updatePrompt(account.userId, id, {{"description", "Described on the web after the choice"}});
        if (restartFirst)
            reopen();
        fake.restart();
        drain();
        EXPECT_EQ(servicePrompt(id).value("description").toString(), "Described on the web after the choice");
        EXPECT_EQ(servicePrompt(id).value("title").toString(), "Theirs");
        ASSERT_TRUE(sync->conflict(key));

        ASSERT_TRUE(resolver->keepMine(key));
        settle();
        EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine");
        EXPECT_EQ(cachedPrompt(id)->syncState(), SyncState::synced);
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_FALSE(sync->conflict(key));
    }
}

// When the service's version cannot be read as the conflict is met, the kept version is not sent
// blind: it meets the conflict again, and goes out once the user chose knowing that version.
TEST_F(SyncSettlesTest, KeepMineAfterAConflictWhoseVersionWasNotReadIsAskedAgain) {
    const qint64 id = addPrompt(QStringLiteral("Shared"));
    pull();
    fake.failNext(2, 409); // the edit meets a conflict, and the service's version is not read
    editTitle(id, QStringLiteral("Mine"));
    const Key key{SyncKind::prompt, id};
    ASSERT_TRUE(sync->conflict(key));
    fake.failNext(1, 503); // the kept version stays owed
    ASSERT_TRUE(resolver->keepMine(key));
    settle();
    ASSERT_TRUE(fake.updatePrompt(account.userId, id, {{"description", "Described on the web afterwards"}}));

    drain();
    settle();
    EXPECT_EQ(servicePrompt(id).value("description").toString(), "Described on the web afterwards");
    ASSERT_TRUE(sync->conflict(key));
    ASSERT_TRUE(resolver->keepMine(key));
    settle();
    EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine");
    EXPECT_TRUE(allOps().isEmpty());
}

// A kept version the service refuses for good (the prompt was deleted for good on the web) is
// said, and stays said through the pull that follows: never shown as synced.
TEST_F(SyncSettlesTest, AKeptVersionTheServiceRefusesIsSaid) {
    const qint64 id = conflictedPrompt();
    ASSERT_TRUE(fake.deletePrompt(account.userId, id, true));
    ASSERT_TRUE(resolver->keepMine(Key{SyncKind::prompt, id}));
    settle();
    for (const char* when : {"after the drain", "after a pull"}) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(sync->lastError().contains(QStringLiteral("\u201cMine\u201d")))
            << sync->lastError().toStdString();
        EXPECT_TRUE(sync->lastError().contains(QStringLiteral("Prompt not found")));
        pull();
    }
    EXPECT_TRUE(store->pendingWriteOps().isEmpty());
}

// The feed names a prompt the user's owed edit holds, and its fetch finds nothing (gone meanwhile,
// or not readable there yet): the prompt stays as the user left it, not moved to the trash, and
// their edit goes out.
TEST_F(SyncSettlesTest, AHeldPromptIsNotTrashedByAFetchThatFindsNothing) {
    const qint64 id = addPrompt(QStringLiteral("Held"));
    pull();
    fake.failNext(1, 503);
    editTitle(id, QStringLiteral("Mine"));
    ASSERT_EQ(allOps().size(), 1);
    api->editPage = [&](SyncDelta& page) {
        SyncDelta::Item item;
        item.kind = QStringLiteral("prompt");
        item.id = id;
        page.items.append(item);
        fake.answerNext(1, 404, R"({"error":"Prompt not found"})");
    };
    pull();
    api->editPage = {};
    EXPECT_FALSE(cachedPrompt(id)->deletedAt());
    EXPECT_EQ(cachedPrompt(id)->title(), "Mine");
    EXPECT_EQ(metadata(KVMetadataKey::promptsToFetch), QStringLiteral("[%1]").arg(id));

    drain();
    settle();
    EXPECT_EQ(servicePrompt(id).value("title").toString(), "Mine");
    EXPECT_FALSE(servicePrompt(id).value("deletedAt").isString());
    EXPECT_FALSE(cachedPrompt(id)->deletedAt());
    EXPECT_TRUE(allOps().isEmpty());
}

// A body the store can no longer read back (its row gone from under the open store) reads as the
// empty text. An edit of any other field would store and send that in its place: it is refused,
// in words, and nothing is written or sent.
TEST_F(SyncSettlesTest, AnEditOfAPromptWhoseBodyCannotBeReadIsRefused) {
    const qint64 id = addPrompt(QStringLiteral("Unreadable body"));
    pull();
    const QString body = servicePrompt(id).value("prompt").toString();
    struct Case {
        const char* name;
        std::function<bool(const CachedPromptPtr&)> write;
    };
    const QList<Case> cases = {
        {"title",
         [&](const CachedPromptPtr& p) {
             PromptEdit edit;
             edit.title = QStringLiteral("Renamed");
             return writes->updatePrompt(p, edit);
         }},
        {"favourite", [&](const CachedPromptPtr& p) { return writes->toggleFavorite(p); }},
        {"tag in a bulk edit",
         [&](const CachedPromptPtr& p) {
             return writes->batch([&] { writes->addTag(p, QStringLiteral("tagged")); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(); // the body stays in the file until it is asked for
        const CachedPromptPtr prompt = cachedPrompt(id);
        ASSERT_TRUE(prompt);
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(storePath());
            ASSERT_TRUE(other.open());
            QSqlQuery moved(other);
            ASSERT_TRUE(moved.exec(
                QStringLiteral("UPDATE CachedPrompt SET rowid = rowid + 1000 WHERE id = %1").arg(id)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        fake.clearRequests();

        EXPECT_FALSE(c.write(prompt));
        EXPECT_TRUE(writes->lastError().contains(QStringLiteral("could not be read")))
            << writes->lastError().toStdString();
        EXPECT_TRUE(writes->lastError().contains(QStringLiteral("\u201cUnreadable body\u201d")));
        settle();
        EXPECT_EQ(requestsStartingWith(QStringLiteral("PUT ")), 0);
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_EQ(servicePrompt(id).value("prompt").toString(), body);
        EXPECT_EQ(servicePrompt(id).value("title").toString(), "Unreadable body");

        // Once the body is there again, it is read and kept: nothing was written over it.
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(storePath());
            ASSERT_TRUE(other.open());
            QSqlQuery back(other);
            ASSERT_TRUE(back.exec(
                QStringLiteral("UPDATE CachedPrompt SET rowid = rowid - 1000 WHERE id = %1").arg(id)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        EXPECT_EQ(prompt->promptText(), body);
    }
}

// A record held back by an owed operation is remembered with the page that passed it over, and
// fetched on its own once the hold ends: never lost behind the cursor, no full pull again.
TEST_F(SyncSettlesTest, HeldRecordIsFetchedAgainOnceItsHoldEnds) {
    const qint64 id = addPrompt(QStringLiteral("Held"));
    pull();
    fake.failNext(1, 503);
    editTitle(id, QStringLiteral("Mine"));
    ASSERT_EQ(allOps().size(), 1);
    fake.updatePrompt(account.userId, id, {{"prompt", "Their text"}});
    pull();
    EXPECT_EQ(cachedPrompt(id)->promptText(), "Text of Held") << "the user's version stays while held";
    EXPECT_FALSE(metadata(KVMetadataKey::inFlightCursor));
    EXPECT_EQ(metadata(KVMetadataKey::promptsToFetch), QStringLiteral("[%1]").arg(id));
    reopen(); // the memory of it outlasts a restart

    fake.failNext(1, 403, R"({"error":"Refused"})"); // the edit is refused for good: the hold ends
    fake.clearRequests();
    drain();
    settle();
    EXPECT_EQ(cachedPrompt(id)->promptText(), "Their text");
    EXPECT_EQ(cachedPrompt(id)->title(), "Held");
    EXPECT_EQ(requestsStartingWith(QStringLiteral("GET /api/prompts/%1").arg(id)), 1);
    EXPECT_EQ(requestsStartingWith(QStringLiteral("GET /api/sync/changes?since=")), 1);
    EXPECT_FALSE(metadata(KVMetadataKey::promptsToFetch));
}

// An answer the client cannot read (a proxy's page in place of the record) is passed over with a
// notice, the feed goes on past it, and the record is tried again on its own with the next pull.
TEST_F(SyncSettlesTest, UnreadableRecordNeverStallsTheFeed) {
    const qint64 unreadable = addPrompt(QStringLiteral("Unreadable"));
    api->editPage = [&](SyncDelta&) { fake.answerNext(1, 200, "<html><body>Proxy says hi</body></html>"); };
    pull();
    api->editPage = {};
    EXPECT_FALSE(cachedPrompt(unreadable));
    EXPECT_TRUE(sync->lastError().contains(QString::number(unreadable))) << sync->lastError().toStdString();
    EXPECT_TRUE(sync->lastPullAt().isValid());
    EXPECT_FALSE(metadata(KVMetadataKey::inFlightCursor));

    const qint64 after = addPrompt(QStringLiteral("Made after it"));
    fake.clearRequests();
    pull();
    ASSERT_TRUE(cachedPrompt(after));
    ASSERT_TRUE(cachedPrompt(unreadable));
    EXPECT_EQ(cachedPrompt(unreadable)->title(), "Unreadable");
    EXPECT_TRUE(sync->lastError().isNull());
    EXPECT_EQ(requestLines().value(0), QStringLiteral("GET /api/prompts/%1").arg(unreadable));
    EXPECT_FALSE(metadata(KVMetadataKey::promptsToFetch));
}

// The record answered for a prompt the feed names is another prompt's: it is stored neither over
// that other prompt nor for the one asked for, but passed over like an unreadable record and
// fetched again with the next pull.
TEST_F(SyncSettlesTest, ARecordOfAnotherPromptIsNotStored) {
    const qint64 kept = addPrompt(QStringLiteral("Kept"));
    pull();
    ASSERT_TRUE(cachedPrompt(kept));
    const qint64 named = addPrompt(QStringLiteral("Named"));
    QJsonObject wrong = servicePrompt(kept);
    wrong.insert("title", "Not its title");
    api->editPage = [&](SyncDelta&) { fake.answerNext(1, 200, QJsonDocument(wrong).toJson()); };
    pull();
    api->editPage = {};
    EXPECT_EQ(cachedPrompt(kept)->title(), "Kept");
    EXPECT_FALSE(cachedPrompt(named));
    EXPECT_TRUE(sync->lastError().contains(QString::number(named))) << sync->lastError().toStdString();

    pull();
    ASSERT_TRUE(cachedPrompt(named));
    EXPECT_EQ(cachedPrompt(named)->title(), "Named");
    EXPECT_EQ(cachedPrompt(kept)->title(), "Kept");
}

// A rename answered with another collection's record: that record is stored neither over the other
// collection nor as the renamed one's; the renamed one is read back from the service's list.
TEST_F(SyncSettlesTest, ACollectionAnsweredWithAnotherRecordIsReadBackInstead) {
    const qint64 renamed = addCollection(QStringLiteral("Work"));
    const qint64 kept = addCollection(QStringLiteral("Kept"));
    pull();
    ASSERT_TRUE(cachedCollection(renamed) && cachedCollection(kept));
    ASSERT_TRUE(writes->updateCollection(cachedCollection(renamed), QStringLiteral("Work stuff"),
                                         std::nullopt, std::nullopt));
    // The service takes the rename, but its answer is the other collection's record.
    ASSERT_TRUE(fake.updateCollection(account.userId, renamed, {{"name", "Work stuff"}}));
    QJsonObject wrong = serviceCollection(kept);
    wrong.insert("name", "Not its name");
    fake.answerNext(1, 200, QJsonDocument(wrong).toJson());
    drain();
    EXPECT_EQ(cachedCollection(kept)->name(), "Kept");
    EXPECT_EQ(cachedCollection(renamed)->name(), "Work stuff");
    EXPECT_TRUE(allOps().isEmpty());
}

// A create answered 2xx with a body that cannot be read is read back before anything more: kept
// queued until the service shows the record (adopted, never made twice) or takes a new send.
TEST_F(SyncSettlesTest, CreateWithAnUnreadableAnswerIsReadBackAndKept) {
    for (const bool reachedService : {true, false}) {
        const QString title = reachedService ? QStringLiteral("Made") : QStringLiteral("Stopped by a proxy");
        const auto queued =
            enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", title}, {"prompt", "Body"}});
        if (reachedService)
            api->garbleCreateAnswers = true;
        else
            fake.answerNext(1, 200, "<html>Gateway</html>");
        drain();
        api->garbleCreateAnswers = false;
        ASSERT_TRUE(op(queued->id())) << "given up on";
        EXPECT_EQ(op(queued->id())->status(), WriteOpStatus::inFlight);

        drain();
        EXPECT_TRUE(allOps().isEmpty());
        int copies = 0;
        for (const QJsonValue& record : fake.prompts(account.userId))
            copies += record.toObject().value("title").toString() == title ? 1 : 0;
        EXPECT_EQ(copies, 1) << title.toStdString();
        bool cached = false;
        for (const CachedPromptPtr& prompt : store->allPrompts())
            cached = cached || prompt->title() == title;
        EXPECT_TRUE(cached) << title.toStdString();
    }
}

// A collection made while the service is out of reach stays in the store (marked not yet synced)
// until the service's record takes its place in the same commit.
TEST_F(SyncSettlesTest, CollectionCreatedOfflineStaysUntilTheServiceHasIt) {
    fake.stop();
    CachedCollection::Attributes attributes;
    attributes.id = -7;
    attributes.name = QStringLiteral("Made offline");
    attributes.sortOrder = 1;
    attributes.localModifiedAt = QDateTime::currentDateTime();
    attributes.syncStateRaw = SyncStates::rawValue(SyncState::pendingCreate);
    ASSERT_TRUE(writes->createCollection(std::make_shared<CachedCollection>(attributes)));
    settle();
    ASSERT_TRUE(cachedCollection(-7));
    reopen();
    ASSERT_TRUE(cachedCollection(-7));
    EXPECT_EQ(cachedCollection(-7)->syncState(), SyncState::pendingCreate);

    int commitsWithoutIt = 0;
    QObject::connect(store.get(), &LibraryStore::changed, [&] {
        bool shown = false;
        for (const CachedCollectionPtr& collection : store->allCollections())
            shown = shown || collection->name() == "Made offline";
        commitsWithoutIt += shown ? 0 : 1;
    });
    fake.restart();
    drain();
    EXPECT_EQ(commitsWithoutIt, 0);
    EXPECT_FALSE(cachedCollection(-7));
    const QList<CachedCollectionPtr> collections = store->allCollections(true);
    ASSERT_EQ(collections.size(), 1);
    EXPECT_EQ(collections.first()->name(), "Made offline");
    EXPECT_EQ(collections.first()->syncState(), SyncState::synced);
    EXPECT_EQ(fake.collections(account.userId).size(), 1);
    EXPECT_TRUE(allOps().isEmpty());
}

// The client is killed while the service still works on one change of a record, and the next
// change of the same record waits behind it. Started again at once, the client must not send the
// first again before the service's time-out for it has passed: the first copy would land after
// the second change and undo it (a trash after a restore, a collection moved twice).
TEST_F(SyncSettlesTest, AChangeStillWithTheServiceDoesNotUndoTheOneAfterIt) {
    const qint64 trashed = addPrompt(QStringLiteral("Trashed"));
    ASSERT_TRUE(fake.deletePrompt(account.userId, trashed));
    const qint64 first = addCollection(QStringLiteral("First"));
    const qint64 second = addCollection(QStringLiteral("Second"));
    const qint64 moved = addCollection(QStringLiteral("Moved"));
    pull();

    struct Case {
        WriteOpKind kind;
        qint64 target;
        QJsonObject payload;
    };
    const QList<QPair<Case, Case>> cases = {
        {{WriteOpKind::promptRestore, trashed, {}}, {WriteOpKind::promptDelete, trashed, {}}},
        {{WriteOpKind::collectionUpdate, moved, {{"parentId", first}, {"sortOrder", 1}}},
         {WriteOpKind::collectionUpdate, moved, {{"parentId", second}, {"sortOrder", 2}}}},
    };
    for (const auto& [earlier, later] : cases) {
        SCOPED_TRACE(WriteOpKinds::rawValue(earlier.kind).toStdString());
        enqueue(earlier.kind, earlier.target, earlier.payload);
        enqueue(later.kind, later.target, later.payload);
        // The service ends what it holds well within its time-out, but long after a resend would.
        fake.setHoldLimit(1500ms);
        fake.holdRequest(1);
        sync->drainQueue();
        ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
        const QString snapshot =
            m_temp.filePath(QStringLiteral("killed-%1.store").arg(WriteOpKinds::rawValue(earlier.kind)));
        snapshotStore(snapshot);
        resolver.reset();
        writes.reset();
        restartFrom(snapshot);
        makeWriters();
        sync->setServiceRequestTimeout(4s);
        drain();
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0 && allOps().isEmpty(); }));
        fake.setHoldLimit(std::nullopt);
    }

    EXPECT_TRUE(servicePrompt(trashed).value("deletedAt").isString());
    EXPECT_EQ(serviceCollection(moved).value("parentId").toInteger(), second);
}

// A collection record the client cannot decode (a number where its icon's text belongs) costs only
// itself: the feed's two pages are applied past it with a notice naming it, and each later pull
// asks for it on its own first, until it can be read.
TEST_F(SyncSettlesTest, AnUnreadableCollectionNeverStallsTheFeed) {
    const qint64 bad = addCollection(QStringLiteral("Bad icon"), {{"icon", 5}});
    const qint64 good = addCollection(QStringLiteral("Fine"));
    const int count = ChangePull::pageLimit + 20;
    for (int i = 0; i < count; ++i)
        addPrompt(QStringLiteral("Prompt %1").arg(i));
    pull();
    EXPECT_EQ(api->feedRequests, 2);
    EXPECT_FALSE(cachedCollection(bad));
    EXPECT_TRUE(cachedCollection(good));
    EXPECT_EQ(store->allPrompts().size(), count);
    EXPECT_TRUE(sync->lastError().contains(QStringLiteral("collection \u201cBad icon\u201d")))
        << sync->lastError().toStdString();
    EXPECT_TRUE(sync->lastPullAt().isValid());
    EXPECT_FALSE(metadata(KVMetadataKey::inFlightCursor));

    const qint64 after = addPrompt(QStringLiteral("Made after it"));
    fake.clearRequests();
    pull();
    EXPECT_EQ(requestLines().value(0), QStringLiteral("GET /api/collections"));
    EXPECT_TRUE(cachedPrompt(after));
    EXPECT_FALSE(cachedCollection(bad));
    EXPECT_TRUE(sync->lastError().contains(QStringLiteral("Bad icon")));

    QCoro::waitFor(api->updateCollection(bad, {{"icon", "\U0001F4C1"}}));
    pull();
    ASSERT_TRUE(cachedCollection(bad));
    EXPECT_EQ(cachedCollection(bad)->icon(), std::optional<QString>("\U0001F4C1"));
    EXPECT_TRUE(sync->lastError().isNull());
    EXPECT_FALSE(metadata(KVMetadataKey::collectionsToFetch));
}

// An operation answered 2xx is never sent again because what came back cannot be read: its own
// answer, or the record read back after it (through the collection list, where another record may
// be the unreadable one). It is settled, and the rename queued behind it goes out.
TEST_F(SyncSettlesTest, AnAnswerThatCannotBeReadSettlesItsOperation) {
    enum class Unreadable { anotherCollection, theCollection, theOwnAnswer, thePrompt };
    struct Case {
        const char* name;
        WriteOpKind kind;
        Unreadable unreadable;
    };
    const QList<Case> cases{
        {"restore, another collection", WriteOpKind::collectionRestore, Unreadable::anotherCollection},
        {"share, another collection", WriteOpKind::collectionShare, Unreadable::anotherCollection},
        {"unshare, another collection", WriteOpKind::collectionUnshare, Unreadable::anotherCollection},
        {"restore, the collection itself", WriteOpKind::collectionRestore, Unreadable::theCollection},
        {"share, its own answer", WriteOpKind::collectionShare, Unreadable::theOwnAnswer},
        {"prompt share, the prompt", WriteOpKind::promptShare, Unreadable::thePrompt},
        {"prompt unshare, the prompt", WriteOpKind::promptUnshare, Unreadable::thePrompt},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const bool collection = WriteOpKinds::isCollectionKind(c.kind);
        QJsonObject fields;
        if (c.unreadable == Unreadable::theCollection)
            fields.insert("icon", 7);
        const qint64 target = collection ? addCollection(QStringLiteral("Target %1").arg(round), fields)
                                         : addPrompt(QStringLiteral("Target %1").arg(round));
        if (c.unreadable == Unreadable::anotherCollection)
            addCollection(QStringLiteral("Unreadable %1").arg(round), {{"icon", 5}});
        if (c.kind == WriteOpKind::collectionRestore)
            QCoro::waitFor(api->deleteCollection(target));
        if (c.kind == WriteOpKind::collectionUnshare)
            QCoro::waitFor(api->shareCollection(target, std::nullopt, false, std::nullopt));
        if (c.kind == WriteOpKind::promptUnshare)
            QCoro::waitFor(api->sharePrompt(target, std::nullopt, false, std::nullopt));
        const qint64 renamed = addPrompt(QStringLiteral("Old name %1").arg(round));
        pull();

        enqueue(c.kind, target);
        enqueue(WriteOpKind::promptUpdate, renamed, {{"title", "New name"}});
        if (c.unreadable == Unreadable::theOwnAnswer)
            fake.answerNext(1, 200, "<html>Gateway</html>");
        if (c.unreadable == Unreadable::thePrompt)
            api->garblePromptIds = {target};
        drain();
        api->garblePromptIds.clear();

        EXPECT_TRUE(allOps().isEmpty()) << "nothing is left to send again";
        EXPECT_EQ(servicePrompt(renamed).value("title").toString(), QStringLiteral("New name"));
        if (c.unreadable == Unreadable::anotherCollection) {
            // The collection itself was read back as usual.
            const QJsonObject service = serviceCollection(target);
            if (!cachedCollection(target)) {
                ADD_FAILURE() << "not cached";
                continue;
            }
            EXPECT_EQ(cachedCollection(target)->deletedAt().has_value(),
                      service.value("deletedAt").isString());
            EXPECT_EQ(cachedCollection(target)->shareToken().has_value(),
                      service.value("shareToken").isString());
        }
    }
}

// The check of a create found in flight searches the service for its title. Forty prompts of 1 MB
// naming that title answer more than an answer may hold: the search is narrowed until it can be
// read, so the create is adopted (or sent, when it never arrived) and the edit behind it goes out.
TEST_F(SyncSettlesTest, ACreateCheckOverTheAnswerCapNarrowsItsQuestion) {
    const QString title = QStringLiteral("Quarterly report");
    const QString filler = (title + QLatin1Char(' ')).repeated(1024 * 1024 / (title.size() + 1) + 1);
    for (int i = 0; i < 40; ++i)
        addPrompt(QStringLiteral("Long %1").arg(i), {{"prompt", filler}});
    const qint64 renamed = addPrompt(QStringLiteral("Old name"));
    for (const bool arrived : {true, false}) {
        SCOPED_TRACE(arrived ? "the create had arrived" : "the create never arrived");
        const QString text =
            arrived ? QStringLiteral("Numbers that arrived") : QStringLiteral("Numbers lost");
        const WriteOpPtr create =
            enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", title}, {"prompt", text}});
        create->setStatus(WriteOpStatus::inFlight);
        store->saveOpUpdate();
        enqueue(WriteOpKind::promptUpdate, renamed, {{"title", QStringLiteral("Renamed %1").arg(arrived)}});
        if (arrived)
            addPrompt(title, {{"prompt", text}});
        reopen();
        drain();

        EXPECT_TRUE(allOps().isEmpty()) << sync->lastError().toStdString();
        EXPECT_EQ(servicePrompt(renamed).value("title").toString(),
                  QStringLiteral("Renamed %1").arg(arrived));
        int copies = 0;
        for (const QJsonValue& record : fake.prompts(account.userId))
            copies += record.toObject().value("prompt").toString() == text ? 1 : 0;
        EXPECT_EQ(copies, 1);
    }
}

struct QuickRestart {
    const char* name;
    WriteOpKind kind;
    QJsonObject payload;
};

class QuickRestartTest : public SyncSettlesTest, public ::testing::WithParamInterface<QuickRestart> {
protected:
    SteppedClock clock;
};

// The client is killed while the service still works on its request, and started again at once:
// the request is not checked (and sent again) before the service's own time-out has passed, so
// the toggle ends as the user chose and the create makes one record. The time since boot stands
// still until the test moves it on, so the restart comes within the time-out however slowly the
// machine runs.
TEST_P(QuickRestartTest, ARequestStillWithTheServiceIsNotAppliedTwice) {
    static constexpr std::chrono::milliseconds serviceTimeout = 3s;
    const qint64 id = addPrompt(QStringLiteral("Target"));
    pull();
    const QuickRestart param = GetParam();
    const bool collection = param.kind == WriteOpKind::collectionCreate;
    const std::optional<qint64> target = param.kind == WriteOpKind::promptTogglePin
                                             ? std::optional<qint64>(id)
                                         : collection ? std::optional<qint64>(-3)
                                                      : std::nullopt;
    enqueue(param.kind, target, param.payload);
    clock.holdTimeSinceBoot();
    sync->setClock(clock);
    fake.holdRequest(1);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    const QString snapshot = m_temp.filePath(QStringLiteral("killed.store"));
    snapshotStore(snapshot);
    resolver.reset();
    writes.reset();
    restartFrom(snapshot);
    makeWriters();
    sync->setClock(clock);
    sync->setServiceRequestTimeout(serviceTimeout);
    fake.clearRequests();
    sync->drainQueue();
    // Still within the time-out: the drain waits and asks the service nothing meanwhile.
    ASSERT_TRUE(waitUntil([&] { return sync->isWaitingOnEarlierSend(); }));
    EXPECT_EQ(fake.requestCount(), 0);
    // The service finishes what it holds, then its time-out passes.
    fake.releaseHeldRequest(true);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    clock.moveTimeSinceBootOn(serviceTimeout);
    ASSERT_TRUE(waitUntil([&] { return allOps().isEmpty() && !sync->isDraining(); }, 60000));

    EXPECT_TRUE(allOps().isEmpty());
    if (param.kind == WriteOpKind::promptTogglePin) {
        EXPECT_TRUE(servicePrompt(id).value("pinned").toBool());
        EXPECT_TRUE(cachedPrompt(id)->pinned());
        return;
    }
    const QString nameKey = collection ? QStringLiteral("name") : QStringLiteral("title");
    int copies = 0;
    for (const QJsonValue& record :
         collection ? fake.collections(account.userId) : fake.prompts(account.userId))
        copies += record.toObject().value(nameKey) == param.payload.value(nameKey) ? 1 : 0;
    EXPECT_EQ(copies, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, QuickRestartTest,
    ::testing::Values(
        QuickRestart{"Pin", WriteOpKind::promptTogglePin, {{"pinned", true}}},
        QuickRestart{"PromptCreate", WriteOpKind::promptCreate, {{"title", "Once"}, {"prompt", "Only once"}}},
        QuickRestart{"CollectionCreate", WriteOpKind::collectionCreate, {{"name", "Once"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rename of a collection the service took, whose answer cannot be read (a proxy's page in its
// place), is settled: sent once, the record read back, and the edit queued behind it goes out.
TEST_F(SyncSettlesTest, ACollectionRenameWhoseAnswerCannotBeReadIsSettled) {
    const qint64 id = addCollection(QStringLiteral("Old"));
    const qint64 behind = addPrompt(QStringLiteral("Behind"));
    pull();
    enqueue(WriteOpKind::collectionUpdate, id, {{"name", "Renamed"}});
    enqueue(WriteOpKind::promptUpdate, behind, {{"title", "Went out"}});
    api->garbleCollectionUpdates = true;
    fake.clearRequests();
    drain();
    drain();
    api->garbleCollectionUpdates = false;

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(requestsStartingWith(QStringLiteral("PATCH /api/collections/%1").arg(id)), 1);
    EXPECT_EQ(serviceCollection(id).value("name").toString(), QStringLiteral("Renamed"));
    ASSERT_TRUE(cachedCollection(id));
    EXPECT_EQ(cachedCollection(id)->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(servicePrompt(behind).value("title").toString(), QStringLiteral("Went out"));
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
}

// A permanent delete sent again finds its record gone already (the first send arrived, its answer
// was lost; or it was deleted for good on the web): answered 404, it is done, not an error.
TEST_F(SyncSettlesTest, APermanentDeleteOfARecordAlreadyGoneIsDone) {
    for (const bool collection : {false, true}) {
        SCOPED_TRACE(collection ? "collection" : "prompt");
        const qint64 id =
            collection ? addCollection(QStringLiteral("Gone")) : addPrompt(QStringLiteral("Gone"));
        const qint64 behind = addPrompt(QStringLiteral("Behind"));
        pull();
        if (collection) {
            QCoro::waitFor(api->deleteCollection(id));
            QCoro::waitFor(api->permanentlyDeleteCollection(id));
        } else {
            fake.deletePrompt(account.userId, id, true);
        }
        enqueue(collection ? WriteOpKind::collectionPermanentDelete : WriteOpKind::promptPermanentDelete, id);
        enqueue(WriteOpKind::promptUpdate, behind, {{"title", "Went out"}});
        drain();

        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
        EXPECT_FALSE(collection ? static_cast<bool>(cachedCollection(id))
                                : static_cast<bool>(cachedPrompt(id)));
        EXPECT_EQ(servicePrompt(behind).value("title").toString(), QStringLiteral("Went out"));
    }
}

// A feed item for a collection the list names only with a record whose id cannot be read: it may
// be that collection, so the cached one is kept (not moved to the trash), the item is said and
// asked for again.
TEST_F(SyncSettlesTest, ACollectionWhoseIdCannotBeReadIsPassedOver) {
    const qint64 id = addCollection(QStringLiteral("Kept"));
    pull();
    ASSERT_TRUE(cachedCollection(id));
    QCoro::waitFor(api->updateCollection(id, {{"name", "Kept still"}}));
    const QByteArray list = QStringLiteral(R"([{"id":"%1","name":"Kept still"}])").arg(id).toUtf8();
    api->editPage = [&](SyncDelta&) { fake.answerNext(1, 200, list); };
    pull();
    api->editPage = {};

    ASSERT_TRUE(cachedCollection(id));
    EXPECT_FALSE(cachedCollection(id)->deletedAt());
    EXPECT_TRUE(sync->lastError().contains(QStringLiteral("\u201cKept\u201d")))
        << sync->lastError().toStdString();
    EXPECT_EQ(metadata(KVMetadataKey::collectionsToFetch), QStringLiteral("[%1]").arg(id));

    pull();
    EXPECT_EQ(cachedCollection(id)->name(), QStringLiteral("Kept still"));
    EXPECT_FALSE(cachedCollection(id)->deletedAt());
    EXPECT_TRUE(sync->lastError().isNull());
}

// A pull whose store write fails is said in words: a full disk, and another copy of the program
// writing the same file (a row it added meanwhile), never SQLite's own text.
TEST_F(SyncSettlesTest, AStoreWriteThatFailsIsSaidInWords) {
    addPrompt(QStringLiteral("First"));
    ASSERT_FALSE(metadata(KVMetadataKey::lastSyncSince));
    const auto otherWriter = [&](const QString& sql) {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "second-writer");
            other.setDatabaseName(storePath());
            ASSERT_TRUE(other.open());
            QSqlQuery query(other);
            ASSERT_TRUE(query.exec(sql.arg(QString::fromLatin1(KVMetadataKey::lastSyncSince))))
                << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("second-writer");
    };
    otherWriter(QStringLiteral("INSERT INTO \"KVMetadata\" (\"key\", \"value\") VALUES ('%1', 'x')"));
    pull();
    EXPECT_EQ(sync->lastError(),
              QStringLiteral("Couldn't save: another copy of Cadrel changed the library file "
                             "at the same time. Quit the other copy, then try again"));

    otherWriter(QStringLiteral("DELETE FROM \"KVMetadata\" WHERE \"key\" = '%1'"));
    pull();
    ASSERT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    addPrompt(QStringLiteral("Large"), {{"prompt", QString(2 * 1024 * 1024, 'x')}});
    ASSERT_TRUE(leaveNoRoom(storePath()));
    pull();
    EXPECT_EQ(sync->lastError(), QStringLiteral("Couldn't save: the disk is full"));
    ASSERT_TRUE(giveRoomBack(storePath()));
}

// Drains that settle twice in one turn of the event loop resume whoever waits for them once: the
// second time would be into a coroutine that has gone on.
TEST_F(SyncSettlesTest, DrainsSettlingTwiceInOneTurnResumeTheirWaiterOnce) {
    const qint64 id = addPrompt(QStringLiteral("Prompt"));
    pull();
    fake.holdRequest(1);
    PromptEdit edit;
    edit.title = QStringLiteral("Edited");
    ASSERT_TRUE(writes->updatePrompt(cachedPrompt(id), edit));
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    int resumed = 0;
    QCoro::Task<> waiter = [](SyncEngine& engine, int& count) -> QCoro::Task<> {
        co_await engine.drainSettled();
        ++count;
    }(*sync, resumed);
    emit sync->drainsSettled();
    emit sync->drainsSettled();
    ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
    fake.releaseHeldRequest(true);
    settle();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(servicePrompt(id).value("title").toString(), QStringLiteral("Edited"));
}

} // namespace
} // namespace cadrel::test
