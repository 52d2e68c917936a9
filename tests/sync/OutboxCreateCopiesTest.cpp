#include "core/store/CachedCollection.h"
#include "core/store/LibraryStore.h"
#include "core/store/SyncState.h"
#include "core/store/WriteOpStatus.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OnlineCreate.h"
#include "core/sync/StoreOwner.h"
#include "core/sync/StrandedOps.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <utility>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// A create that may have reached the service (its request dropped, its answer lost, or the program
// stopped while the service held it) while another device makes records that look like it. The
// drain takes a copy only on the service's own facts; otherwise it sends the create again. The
// user's record ends on the service exactly once as made, and the other device's stays as it made it.
class OutboxCreateCopiesTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        // The engine's time since boot stands still until the test moves it past the service's
        // time-out: the drain waits on a create that may have left for as long as the test acts.
        clock.holdTimeSinceBoot();
        sync->setClock(clock);
        proxy = std::make_unique<AnswerLosingProxy>(fake.port());
        APIClientConfig config = api->config();
        config.baseURL = proxy->baseUrl();
        api->updateConfig(config);
        offlineEngine = std::make_unique<FakeSyncEngine>();
        offlineEngine->offline = true;
        offline = std::make_unique<LocalWrites>(*store, *offlineEngine);
        online = std::make_unique<LocalWrites>(*store, *sync);
    }
    void TearDown() override {
        online.reset();
        offline.reset();
        offlineEngine.reset();
        SyncTest::TearDown();
    }
    void reopen() {
        online.reset();
        offline.reset();
        restart();
        sync->setClock(clock);
        APIClientConfig config = api->config();
        config.baseURL = proxy->baseUrl();
        api->updateConfig(config);
        offline = std::make_unique<LocalWrites>(*store, *offlineEngine);
        online = std::make_unique<LocalWrites>(*store, *sync);
    }

    // The next request of `operation` is dropped before the service reads it, or its answer is
    // lost once the service made the record.
    void faultOn(const QString& operation, bool dropped) {
        api->beforeRequest = [this, operation, dropped, done = false](const QString& leaving) mutable {
            if (leaving != operation || std::exchange(done, true))
                return;
            if (dropped)
                fake.dropNext(1);
            else
                proxy->loseNextWriteAnswers(1);
        };
    }

    // The drain stops on the create and waits out the service's time-out, for as long as the test acts.
    void waitingOnTheCreate(const std::function<void()>& send) {
        send();
        ASSERT_TRUE(waitUntil([&] { return sync->isWaitingOnEarlierSend(); }, 60000));
        ASSERT_EQ(allOps().size(), 1);
        ASSERT_EQ(allOps().constFirst()->status(), WriteOpStatus::inFlight);
    }

    bool drainUntilNothingOwed() {
        clock.moveTimeSinceBootOn(1s);
        return waitUntil([&] {
            drain();
            return allOps().isEmpty();
        });
    }

    int promptsOnService(const QString& title, const QString& text) const {
        int count = 0;
        for (const QJsonValue& value : fake.prompts(account.userId)) {
            const QJsonObject record = value.toObject();
            count +=
                int(record.value("title").toString() == title && record.value("prompt").toString() == text);
        }
        return count;
    }

    int collectionsOnService(const QString& name) const {
        int count = 0;
        for (const QJsonValue& value : fake.collections(account.userId))
            count += int(value.toObject().value("name").toString() == name);
        return count;
    }

    CachedCollectionPtr makeCollection(LocalWrites& writes, const QString& name, const QString& icon) {
        CachedCollection::Attributes attributes;
        attributes.id = nextProvisional--;
        attributes.name = name;
        attributes.icon = icon;
        attributes.localModifiedAt = QDateTime::currentDateTime();
        attributes.syncStateRaw = SyncStates::rawValue(SyncState::pendingCreate);
        const auto row = std::make_shared<CachedCollection>(std::move(attributes));
        EXPECT_TRUE(writes.createCollection(row));
        return row;
    }

    void expectNothingLeft() {
        EXPECT_TRUE(allOps().isEmpty());
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    }

    SteppedClock clock;
    std::unique_ptr<AnswerLosingProxy> proxy;
    std::unique_ptr<FakeSyncEngine> offlineEngine;
    std::unique_ptr<LocalWrites> offline;
    std::unique_ptr<LocalWrites> online;
    qint64 nextProvisional = -1;
};

TEST_F(OutboxCreateCopiesTest, APromptIsTakenOnlyWhenTheServiceShowsItIsTheOneTheCreateMade) {
    struct Case {
        const char* name;
        bool dropped;           // the create never reached the service (else its answer was lost)
        bool editorSave;        // sent at once by the editor's Save instead of from the outbox
        bool restartAndPull;    // the program starts again and pulls before the drain goes on
        bool sameTitle;         // the other device's prompt has the user's title (else the text)
        bool rewrittenOnTheWeb; // the user's copy, made, has its title and text rewritten on the web
    };
    const Case cases[] = {
        {"dropped, the same title with another text", true, false, false, true, false},
        {"dropped, the user's text under another title", true, false, false, false, false},
        {"dropped, a pull after a restart first", true, false, true, true, false},
        {"the editor's Save dropped", true, true, false, true, false},
        {"answer lost, the copy rewritten on the web since", false, false, false, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString title = QStringLiteral("Weekly report %1").arg(n);
        const QString text = QStringLiteral("What I did in week %1").arg(n);
        const QString otherTitle = c.sameTitle ? title : QStringLiteral("Notes %1").arg(n);
        const QString otherText = c.sameTitle ? QStringLiteral("Another body %1").arg(n) : text;
        faultOn("createPrompt", c.dropped);
        ASSERT_NO_FATAL_FAILURE(waitingOnTheCreate([&] {
            const QJsonObject payload{{"title", title}, {"prompt", text}};
            if (c.editorSave) {
                const OnlineCreate::Result result = QCoro::waitFor(OnlineCreate::run(*api, *online, payload));
                EXPECT_EQ(result.kind, OnlineCreate::Result::Kind::confirming);
            } else {
                EXPECT_TRUE(offline->queuePromptCreate(payload));
                drain();
            }
        }));
        // Another device, while the drain waits.
        const qint64 others = fake.addPrompt(account.userId, {{"title", otherTitle}, {"prompt", otherText}});
        if (c.rewrittenOnTheWeb) {
            ASSERT_EQ(promptsOnService(title, text), 1);
            qint64 copy = 0;
            for (const QJsonValue& value : fake.prompts(account.userId))
                if (value.toObject().value("prompt").toString() == text)
                    copy = value.toObject().value("id").toInteger();
            ASSERT_TRUE(
                fake.updatePrompt(account.userId, copy, {{"title", "Rewritten"}, {"prompt", "Rewritten"}}));
        }
        if (c.restartAndPull) {
            reopen();
            pull();
        }
        ASSERT_TRUE(drainUntilNothingOwed());
        pull();

        expectNothingLeft();
        EXPECT_EQ(promptsOnService(title, text) + promptsOnService("Rewritten", "Rewritten"), 1);
        const QJsonObject theirs = servicePrompt(others);
        EXPECT_EQ(theirs.value("title").toString(), otherTitle);
        EXPECT_EQ(theirs.value("prompt").toString(), otherText);
        ASSERT_TRUE(cachedPrompt(others));
        EXPECT_EQ(cachedPrompt(others)->title(), otherTitle);
        EXPECT_EQ(cachedPrompt(others)->promptText(), otherText);
        int mine = 0;
        for (const CachedPromptPtr& prompt : store->allPrompts(true))
            mine += int((prompt->title() == title && prompt->promptText() == text) ||
                        prompt->title() == "Rewritten");
        EXPECT_EQ(mine, 1);
    }
}

// Collections: another device's collection in the same place with the same icon is not the user's,
// nor is one of the same name it made just before the create left; the user's rename owed behind
// the create reaches the user's collection.
TEST_F(OutboxCreateCopiesTest, ACollectionIsTakenOnlyWithItsNameAndPlaceAboveWhatWasThereWhenItLeft) {
    struct Case {
        const char* name;
        bool dropped;
        const char* othersName; // the other device's name (same icon, same level); none: the user's
        const char* renamedTo;  // the user's rename while the create is waited on, if any
    };
    const Case cases[] = {
        {"dropped, another name in the same place", true, "Recipes", nullptr},
        {"answer lost, the same name made just before, renamed after", false, nullptr, "Clients"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString icon = QStringLiteral("📁");
        const QString mine = QStringLiteral("Client research %1").arg(n);
        const QString othersName = c.othersName ? QStringLiteral("%1 %2").arg(c.othersName).arg(n) : mine;
        const qint64 known = fake.collections(account.userId).size();
        const CachedCollectionPtr row = makeCollection(*offline, mine, icon);
        const qint64 others = fake.addCollection(account.userId, {{"name", othersName}, {"icon", icon}});
        faultOn("createCollection", c.dropped);
        ASSERT_NO_FATAL_FAILURE(waitingOnTheCreate([&] { drain(); }));
        QString kept = mine;
        if (c.renamedTo) {
            kept = QStringLiteral("%1 %2").arg(c.renamedTo).arg(n);
            EXPECT_TRUE(offline->updateCollection(store->collection(row->id()), kept, icon, std::nullopt));
        }
        ASSERT_TRUE(drainUntilNothingOwed());
        pull();

        expectNothingLeft();
        EXPECT_EQ(serviceCollection(others).value("name").toString(), othersName);
        EXPECT_FALSE(serviceCollection(others).value("deletedAt").isString());
        ASSERT_TRUE(cachedCollection(others));
        EXPECT_EQ(cachedCollection(others)->name(), othersName);
        EXPECT_EQ(collectionsOnService(kept), 1);
        // The user's and the other device's, nothing more.
        EXPECT_EQ(fake.collections(account.userId).size(), known + 2);
    }
}

// A create moved in from another library file (a damaged one, or one used before) keeps the floor it
// had there: the library in use, new, knows nothing below it, and a prompt of the same title and
// text the user had before is not taken for the new one.
TEST_F(OutboxCreateCopiesTest, ACreateMovedFromAnotherFileKeepsItsFloor) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged file" : "file used before");
        const QString title = QStringLiteral("Standup %1").arg(damaged);
        const QString text = QStringLiteral("Yesterday, today, blockers %1").arg(damaged);
        fake.addPrompt(account.userId, {{"title", title}, {"prompt", text}});
        for (int i = 0; i < 40; ++i)
            fake.addPrompt(account.userId, {{"title", QStringLiteral("Filler %1").arg(i)}, {"prompt", "x"}});
        pull();
        // The user makes it once more; the program stops while the service holds it, which then
        // drops it.
        store->setMetadata(QString::number(account.userId), StoreOwner::userIdKey);
        ASSERT_TRUE(offline->queuePromptCreate({{"title", title}, {"prompt", text}}));
        fake.holdRequest(1);
        sync->drainQueue();
        ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
        online.reset();
        offline.reset();
        sync.reset();
        api.reset();
        store.reset();
        fake.releaseHeldRequest(false);
        fake.holdRequest(0);
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));

        const QString earlier = m_temp.filePath(QStringLiteral("earlier-%1.store").arg(damaged));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(earlier + suffix);
            if (QFile::exists(storePath() + suffix)) {
                ASSERT_TRUE(QFile::rename(storePath() + suffix, earlier + suffix));
            }
        }
        if (damaged) {
            qint64 page = 0;
            qint64 pageSize = 0;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
                db.setDatabaseName(earlier);
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
                ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
                pageSize = q.value(0).toLongLong();
                ASSERT_TRUE(q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'CachedPrompt'") &&
                            q.next());
                page = q.value(0).toLongLong();
            }
            QSqlDatabase::removeDatabase("damage");
            QByteArray bytes = fileBytes(earlier);
            bytes.replace((page - 1) * pageSize, pageSize, QByteArray(pageSize, char(0x5a)));
            ASSERT_TRUE(replaceFileBytes(earlier, bytes));
        }
        // A new file in use; at its start the earlier file's owed create moves in.
        {
            const std::unique_ptr<LibraryStore> fresh = m_temp.open();
            const QList<StrandedOps::Found> found =
                StrandedOps::adopt(*fresh, {m_temp.config(), LibraryStoreConfig::onDisk(earlier)});
            ASSERT_EQ(found.size(), 1);
            EXPECT_TRUE(found.first().moved()) << found.first().leftBecause.toStdString();
            EXPECT_EQ(found.first().damaged, damaged);
            EXPECT_EQ(found.first().count, 1);
        }
        reopen();
        pull();
        ASSERT_TRUE(drainUntilNothingOwed());

        expectNothingLeft();
        EXPECT_EQ(promptsOnService(title, text), 2) << "the one from before and the new one";
        int cached = 0;
        for (const CachedPromptPtr& prompt : store->allPrompts(true))
            cached += int(prompt->title() == title);
        EXPECT_EQ(cached, 2);
    }
}

} // namespace
} // namespace cadrel::test
