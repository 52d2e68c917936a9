#include "core/store/CachedCollection.h"
#include "core/store/SyncState.h"
#include "core/store/WriteOpStatus.h"
#include "core/sync/LocalWrites.h"
#include "tests/support/AnswerLosingProxy.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/WaitUntil.h"
#include "tests/sync/SyncTestFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <functional>
#include <utility>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

// Collections made in the sidebar while offline, or online when the create's answer is lost (a proxy
// between the client and the fake service loses it), and the creates the drain finds in flight.
// Each collection reaches the service exactly once, with the values the user left it with, whatever
// the two clocks say.
class OutboxCollectionCreatesTest : public SyncTest {
protected:
    // The service's clock starts 10 minutes behind this machine's; a test moves it only forward,
    // as the service's stamps never go back.
    static constexpr qint64 minute = 60'000;
    static constexpr qint64 startingOffset = -10 * minute;

    void SetUp() override {
        fake.setClockOffset(startingOffset);
        SyncTest::SetUp();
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

    // As the collection editor makes a new collection: a provisional row and its create.
    CachedCollectionPtr make(LocalWrites& writes, const QString& name,
                             std::optional<QString> icon = std::nullopt) {
        CachedCollection::Attributes attributes;
        attributes.id = nextProvisional--;
        attributes.name = name;
        attributes.icon = std::move(icon);
        attributes.localModifiedAt = QDateTime::currentDateTime();
        attributes.syncStateRaw = SyncStates::rawValue(SyncState::pendingCreate);
        const auto row = std::make_shared<CachedCollection>(std::move(attributes));
        EXPECT_TRUE(writes.createCollection(row));
        return row;
    }

    void rename(LocalWrites& writes, const CachedCollectionPtr& row, const QString& name) {
        EXPECT_TRUE(writes.updateCollection(row, name, row->icon(), row->parentId()));
    }

    // Drains until nothing is owed; a drain that lost an answer waits out the service's time-out.
    bool drainUntilNothingOwed() {
        return waitUntil([&] {
            drain();
            return allOps().isEmpty();
        });
    }

    void settleOnline() {
        ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }, 60000));
    }

    // The create the change makes goes out online and its answer is lost: the drain stops with the
    // create in flight and waits out the service's time-out, long enough here for the test to act
    // meanwhile; the next drain() waits out only the usual short one.
    // meanwhile: what another device does right before the create reaches the service.
    void loseTheAnswerTo(const std::function<CachedCollectionPtr()>& change, bool dropped = false,
                         const std::function<void()>& meanwhile = {}) {
        sync->setServiceRequestTimeout(10min);
        api->beforeRequest = [this, dropped, meanwhile, done = false](const QString& leaving) mutable {
            if (leaving != QLatin1String("createCollection") || std::exchange(done, true))
                return;
            if (meanwhile)
                meanwhile();
            if (dropped)
                fake.dropNext(1);
            else
                proxy->loseNextWriteAnswers(1);
        };
        change();
        ASSERT_NO_FATAL_FAILURE(settleOnline());
        sync->setServiceRequestTimeout(300ms);
        ASSERT_EQ(allOps().size(), 1);
        ASSERT_EQ(allOps().constFirst()->status(), WriteOpStatus::inFlight);
    }

    // The service's collections (trash included) carrying this name.
    int onService(const QString& name, bool trashedOnly = false) const {
        int count = 0;
        for (const QJsonValue& value : fake.collections(account.userId)) {
            const QJsonObject collection = value.toObject();
            if (collection.value("name").toString() == name &&
                (!trashedOnly || collection.value("deletedAt").isString()))
                ++count;
        }
        return count;
    }

    int creates() const {
        int count = 0;
        for (const FakeRequest& request : fake.requests())
            count += request.method == "POST" && request.path == "/api/collections" ? 1 : 0;
        return count;
    }

    // The store holds exactly the service's collections, as the service has them.
    void expectStoreEqualsService() {
        pull();
        QHash<qint64, QJsonObject> service;
        for (const QJsonValue& value : fake.collections(account.userId))
            service.insert(value.toObject().value("id").toInteger(), value.toObject());
        const QList<CachedCollectionPtr> cached = store->allCollections(true);
        EXPECT_EQ(cached.size(), service.size());
        for (const CachedCollectionPtr& collection : cached) {
            ASSERT_TRUE(service.contains(collection->id()))
                << "stored " << collection->id() << " (" << collection->name().toStdString()
                << ") is not on the service";
            const QJsonObject record = service.value(collection->id());
            EXPECT_EQ(collection->name(), record.value("name").toString());
            EXPECT_EQ(collection->deletedAt().has_value(), record.value("deletedAt").isString());
        }
    }

    std::unique_ptr<AnswerLosingProxy> proxy;
    std::unique_ptr<FakeSyncEngine> offlineEngine;
    std::unique_ptr<LocalWrites> offline;
    std::unique_ptr<LocalWrites> online;
    qint64 nextProvisional = -1;
};

// A rename or a delete of a collection whose create is still owed reaches the service: offline the
// create carries the new name, or is cancelled with the row; once the create may have left (its
// answer lost), the change follows it and names the record the service made.
TEST_F(OutboxCollectionCreatesTest, ChangesMadeBeforeTheCreateIsConfirmedReachTheService) {
    struct Case {
        const char* name;
        bool answerLost;
        bool deleted;
        bool oneChange = false; // made and changed in one bulk change
    };
    for (const Case& c : {Case{"renamed offline", false, false}, Case{"deleted offline", false, true},
                          Case{"renamed in the change that made it", false, false, true},
                          Case{"renamed and deleted in the change that made it", false, true, true},
                          Case{"renamed once its answer was lost", true, false},
                          Case{"deleted once its answer was lost", true, true}}) {
        SCOPED_TRACE(c.name);
        const QString made = QStringLiteral("Made %1").arg(QString::fromLatin1(c.name));
        const QString renamed = QStringLiteral("Renamed %1").arg(QString::fromLatin1(c.name));
        fake.clearRequests();
        if (c.answerLost) {
            ASSERT_NO_FATAL_FAILURE(loseTheAnswerTo([&] { return make(*online, made); }));
            // During the wait-out, before the create is found.
            const CachedCollectionPtr row = store->collection(nextProvisional + 1);
            ASSERT_TRUE(row);
            rename(*offline, row, renamed);
            if (c.deleted) {
                EXPECT_TRUE(offline->deleteCollection(row));
            }
        } else {
            const auto change = [&] {
                const CachedCollectionPtr row = make(*offline, made);
                rename(*offline, row, renamed);
                if (c.deleted) {
                    EXPECT_TRUE(offline->deleteCollection(row));
                }
            };
            if (c.oneChange)
                EXPECT_TRUE(offline->batch(change));
            else
                change();
        }
        ASSERT_TRUE(drainUntilNothingOwed());
        proxy->stopLosing();

        EXPECT_EQ(onService(made), 0);
        if (c.deleted && !c.answerLost) {
            // Never left: nothing was sent, and nothing of it is left here.
            EXPECT_EQ(creates(), 0);
            EXPECT_EQ(onService(renamed), 0);
        } else {
            EXPECT_EQ(creates(), 1);
            EXPECT_EQ(onService(renamed), 1);
            EXPECT_EQ(onService(renamed, true), c.deleted ? 1 : 0);
        }
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
        expectStoreEqualsService();
    }
}

// A create whose answer was lost is found at the service by the service's own facts, whatever the
// difference between the two clocks: each create takes one copy above what the service held when it
// was sent, never one made before (a collection of the same name made a moment earlier included),
// and a copy trashed on the web since is still its own. One renamed on the web since carries nothing
// that tells it is the user's: the create goes again, a duplicate the user sees.
TEST_F(OutboxCollectionCreatesTest, ACreateFoundInFlightTakesItsOwnCopyWhateverTheClocksSay) {
    struct Case {
        const char* name;
        qint64 serviceClockOffset;            // the service's clock from this machine's (only forward)
        bool sameNameJustBefore;              // a collection of the same name was made online a moment ago
        bool dropped;                         // the request never reached the service
        std::function<void(qint64 copy)> web; // what another device does to the copy meanwhile
        bool sentAgain = false;               // nothing tells the copy is the user's
    };
    const Case cases[] = {
        {"this clock 10 minutes ahead", startingOffset, false, false, {}},
        {"this clock 2 minutes ahead", -2 * minute, false, false, {}},
        {"this clock an hour behind", 60 * minute, false, false, {}},
        {"a namesake made just before, the create never arrived", 60 * minute, true, true, {}},
        {"a namesake made just before, the create arrived", 60 * minute, true, false, {}},
        {"trashed on the web meanwhile", 60 * minute, false, false,
         [&](qint64 copy) { EXPECT_TRUE(fake.deleteCollection(account.userId, copy)); }},
        {"renamed on the web meanwhile", 60 * minute, false, false,
         [&](qint64 copy) {
             EXPECT_TRUE(fake.updateCollection(account.userId, copy, {{"name", "Renamed on the web"}}));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Ideas %1").arg(QString::fromLatin1(c.name));
        fake.setClockOffset(c.serviceClockOffset);
        if (c.sameNameJustBefore) {
            make(*online, name, QStringLiteral("💡"));
            ASSERT_NO_FATAL_FAILURE(settleOnline());
            ASSERT_TRUE(allOps().isEmpty());
        }
        const int before = onService(name);
        fake.clearRequests();
        ASSERT_NO_FATAL_FAILURE(
            loseTheAnswerTo([&] { return make(*online, name, QStringLiteral("💡")); }, c.dropped));
        if (c.web) {
            const QJsonArray collections = fake.collections(account.userId);
            c.web(collections.last().toObject().value("id").toInteger());
        }
        ASSERT_TRUE(drainUntilNothingOwed());
        proxy->stopLosing();

        // The web's rename comes last: only its copy carries the web's name.
        EXPECT_EQ(onService(name) + onService("Renamed on the web"), before + (c.sentAgain ? 2 : 1));
        EXPECT_EQ(creates(), c.dropped || c.sentAgain ? 2 : 1);
        EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
        expectStoreEqualsService();
    }
}

// Another device makes a twin (a collection of the same name, place and icon; a prompt of the same
// title and text) in the moment between what sets the create's floor (the listing right before a
// collection's create leaves, the mark of a prompt's) and the create itself, and the create's answer
// is lost: two copies above the floor carry what it sent and nothing tells which is the user's. None
// is taken: the create goes again (the user's first copy stays, a duplicate the user sees), the
// user's rename made during the wait-out reaches their own collection, and the other device's twin
// is never changed.
TEST_F(OutboxCollectionCreatesTest, ATwinMadeElsewhereRightBeforeTheCreateIsNeverTaken) {
    const QString renamed = QStringLiteral("Ideas renamed during the wait-out");
    for (const bool beforeTheCreate : {true, false}) {
        SCOPED_TRACE(beforeTheCreate ? "collection twin made right before the user's" : "made right after");
        const QString name = QStringLiteral("Ideas %1").arg(beforeTheCreate ? 1 : 2);
        const QString newName = renamed + (beforeTheCreate ? " 1" : " 2");
        std::optional<qint64> twin;
        const auto makeTwin = [&] {
            twin = fake.addCollection(account.userId, {{"name", name}, {"icon", "💡"}});
        };
        fake.clearRequests();
        if (beforeTheCreate) {
            ASSERT_NO_FATAL_FAILURE(
                loseTheAnswerTo([&] { return make(*online, name, QStringLiteral("💡")); }, false, makeTwin));
        } else {
            ASSERT_NO_FATAL_FAILURE(
                loseTheAnswerTo([&] { return make(*online, name, QStringLiteral("💡")); }));
            makeTwin();
        }
        ASSERT_TRUE(twin);
        const QByteArray twinBefore = QJsonDocument(serviceCollection(*twin)).toJson();
        const CachedCollectionPtr row = store->collection(nextProvisional + 1);
        ASSERT_TRUE(row);
        rename(*offline, row, newName);
        ASSERT_TRUE(drainUntilNothingOwed());
        proxy->stopLosing();

        EXPECT_EQ(QJsonDocument(serviceCollection(*twin)).toJson().toStdString(), twinBefore.toStdString())
            << "another device's collection was changed";
        EXPECT_EQ(onService(newName), 1);
        EXPECT_TRUE(sync->conflicts().isEmpty());
        EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
        expectStoreEqualsService();
    }

    // A prompt's create: its twin is made between the mark and the send. The answer to the create
    // sent again is lost too: the check after it finds that copy instead of sending once more.
    const QString title = QStringLiteral("Twin title");
    const QString text = QStringLiteral("Twin text");
    std::optional<qint64> twin;
    api->beforeRequest = [&](const QString& leaving) {
        if (leaving == QLatin1String("createPrompt") && !twin)
            twin = fake.addPrompt(account.userId, {{"title", title}, {"prompt", text}});
    };
    fake.clearRequests();
    proxy->loseNextWriteAnswers(2);
    EXPECT_TRUE(online->queuePromptCreate({{"title", title}, {"prompt", text}}));
    ASSERT_TRUE(drainUntilNothingOwed());
    proxy->stopLosing();
    ASSERT_TRUE(twin);
    int posts = 0;
    for (const FakeRequest& request : fake.requests())
        posts += request.method == "POST" && request.path == "/api/prompts" ? 1 : 0;
    EXPECT_EQ(posts, 2) << "the other device's prompt was taken for the user's";
    pull();
    int cached = 0;
    for (const CachedPromptPtr& prompt : store->allPrompts(true))
        cached += int(prompt->title() == title);
    EXPECT_EQ(cached, 3);
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
}

// The same for prompts: a create whose answer was lost is matched to its copy whichever way this
// machine's clock is off, never made a second time.
TEST_F(OutboxCollectionCreatesTest, APromptCreateFoundInFlightIsMatchedWhateverTheClocksSay) {
    for (const qint64 offset : {startingOffset, -6 * minute, 60 * minute}) {
        const QString title = QStringLiteral("Made with the service %1 min off").arg(offset / minute);
        SCOPED_TRACE(title.toStdString());
        fake.setClockOffset(offset);
        fake.clearRequests();
        proxy->loseNextWriteAnswers(1);
        EXPECT_TRUE(online->queuePromptCreate({{"title", title}, {"prompt", "Body of " + title}}));
        ASSERT_TRUE(drainUntilNothingOwed());
        proxy->stopLosing();
        pull();

        int copies = 0;
        for (const QJsonValue& record : fake.prompts(account.userId))
            copies += int(record.toObject().value("title").toString() == title);
        int cached = 0;
        for (const CachedPromptPtr& prompt : store->allPrompts(true))
            cached += int(prompt->title() == title);
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(cached, 1);
    }
}

} // namespace
} // namespace cadrel::test
