#include "tests/sync/SyncTestFixture.h"

#include "app/shell/SendQuitWait.h"
#include "tests/support/SteppedClock.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <limits>

namespace cadrel::test {
namespace {

using namespace cadrel::core;
using namespace std::chrono_literals;

QString bodyOf(const QString& title) {
    return QStringLiteral("Body of ") + title;
}

// A run of prompt creates is stopped by a kill (a copy of the store as it stood, taken up by a new
// coordinator) while the service holds one of them. Which of the creates found in flight left, and
// which service copy is whose, must come out right whatever the file held. The engine's time since
// boot stands still from the kill on, until the test moves it: however slowly the machine runs,
// the restart comes as soon after the send as the test says.
class OutboxCreatesFoundInFlightTest : public SyncTest {
protected:
    static constexpr std::chrono::milliseconds serviceTimeout = 500ms;

    void SetUp() override {
        SyncTest::SetUp();
        clock.holdTimeSinceBoot();
        sync->setClock(clock);
    }

    void queueCreates(const QStringList& titles) {
        for (const QString& title : titles)
            enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", title}, {"prompt", bodyOf(title)}});
    }

    // The service ends the held create by itself (proceed) or drops it, after the snapshot.
    void killWhileTheServiceHolds(int request, bool proceed) {
        ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHoldsRequest(request));
        sync->setClock(clock);
        fake.releaseHeldRequest(proceed);
        fake.holdRequest(0);
        ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    }

    // The restarted drain waits out the service's time-out for what may have left, then the test
    // moves the time since boot past it and the drain goes on.
    void drainAfterTheWaitOut() {
        sync->setServiceRequestTimeout(serviceTimeout);
        sync->drainQueue();
        ASSERT_TRUE(waitUntil([&] { return sync->isWaitingOnEarlierSend(); }));
        clock.moveTimeSinceBootOn(serviceTimeout);
        ASSERT_TRUE(waitUntil([&] { return !sync->isDraining(); }, 60000));
    }

    // The newest service copy of this title (the one the killed run made last).
    qint64 newestCopy(const QString& title) const {
        qint64 newest = 0;
        for (const QJsonValue& value : fake.prompts(account.userId)) {
            const QJsonObject prompt = value.toObject();
            if (prompt.value("title").toString() == title)
                newest = std::max(newest, prompt.value("id").toInteger());
        }
        return newest;
    }

    // Copies on the service (the trash included) by their text, which the web leaves alone here.
    QHash<QString, int> copiesByText() const {
        QHash<QString, int> copies;
        for (const QJsonValue& value : fake.prompts(account.userId))
            ++copies[value.toObject().value("prompt").toString()];
        return copies;
    }

    // The store holds exactly the service's prompts, as the service has them.
    void expectStoreEqualsService() const {
        QHash<qint64, QJsonObject> service;
        for (const QJsonValue& value : fake.prompts(account.userId))
            service.insert(value.toObject().value("id").toInteger(), value.toObject());
        const QList<CachedPromptPtr> cached = store->allPrompts(true);
        EXPECT_EQ(cached.size(), service.size());
        for (const CachedPromptPtr& prompt : cached) {
            ASSERT_TRUE(service.contains(prompt->id()))
                << "stored " << prompt->id() << " is not on the service";
            EXPECT_EQ(prompt->title(), service.value(prompt->id()).value("title").toString());
            EXPECT_EQ(prompt->deletedAt().has_value(),
                      service.value(prompt->id()).value("deletedAt").isString());
        }
    }

    int creates() const {
        int count = 0;
        for (const FakeRequest& request : fake.requests())
            count += request.method == "POST" && request.path == "/api/prompts" ? 1 : 0;
        return count;
    }

    SteppedClock clock;
};

struct FoundInFlight {
    const char* name;
    QStringList queued;  // in the order the file holds them
    QStringList present; // already in the library before the import
    int heldCreate;      // the create the service holds at the kill, counted from 1
    bool heldApplied;    // the service goes on with it after the kill
    QStringList renamed; // titles whose copy the web renames after the kill
    QStringList trashed; // titles whose copy the web moves to the trash after the kill
    QStringList twinned; // titles another device makes a prompt of, with the same text, after the kill
};

void PrintTo(const FoundInFlight& c, std::ostream* os) {
    *os << c.name;
}

class OutboxCreatesFoundInFlightCaseTest : public OutboxCreatesFoundInFlightTest,
                                           public ::testing::WithParamInterface<FoundInFlight> {};

// Every prompt of the file is on the service exactly as many times as the file holds it, plus what
// was there before; the store shows exactly what the service holds; nothing is left owed.
TEST_P(OutboxCreatesFoundInFlightCaseTest, EachQueuedPromptIsMadeExactlyOnce) {
    const FoundInFlight& c = GetParam();
    for (const QString& title : c.present)
        fake.addPrompt(account.userId, {{"title", title}, {"prompt", bodyOf(title)}});
    pull();
    queueCreates(c.queued);
    ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHolds(c.heldCreate, c.heldApplied));
    for (const QString& title : c.renamed)
        ASSERT_TRUE(fake.updatePrompt(account.userId, newestCopy(title), {{"title", title + " (renamed)"}}));
    for (const QString& title : c.trashed)
        ASSERT_TRUE(fake.deletePrompt(account.userId, newestCopy(title)));
    for (const QString& title : c.twinned)
        fake.addPrompt(account.userId, {{"title", title}, {"prompt", bodyOf(title)}});
    // The application's start: a pull, then the drain.
    pull();
    ASSERT_NO_FATAL_FAILURE(drainAfterTheWaitOut());

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    const QHash<QString, int> copies = copiesByText();
    QSet<QString> titles(c.queued.cbegin(), c.queued.cend());
    titles.unite(QSet<QString>(c.present.cbegin(), c.present.cend()));
    // A twin leaves nothing to tell which copy is the user's: its create goes again, one copy more
    // beside the twin, and no other create is sent twice for it.
    for (const QString& title : std::as_const(titles))
        EXPECT_EQ(copies.value(bodyOf(title)),
                  c.queued.count(title) + c.present.count(title) + 2 * c.twinned.count(title))
            << title.toStdString();
    EXPECT_EQ(copies.size(), titles.size());
    expectStoreEqualsService();
}

INSTANTIATE_TEST_SUITE_P(
    Kills, OutboxCreatesFoundInFlightCaseTest,
    ::testing::Values(
        // Answered ones found in flight take a copy each, never the same one twice.
        FoundInFlight{"TheSamePromptThriceInOneFile",
                      {"Alpha", "Beta", "Alpha", "Gamma", "Alpha", "Beta", "Delta", "Alpha"},
                      {},
                      4,
                      true,
                      {},
                      {},
                      {}},
        // The held one was dropped: it and those after it are made, not matched to an earlier copy.
        FoundInFlight{
            "ADroppedCreateOfAPromptMadeJustBefore", {"Alpha", "Alpha", "Alpha"}, {}, 2, false, {}, {}, {}},
        // Marked ahead, never sent: a copy the library held before the import is not theirs.
        FoundInFlight{"ABackupImportedAgain",
                      {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"},
                      {"Beta", "Delta", "Zeta"},
                      2,
                      true,
                      {},
                      {},
                      {}},
        // The held one was dropped: the copy the library held before is not its own.
        FoundInFlight{"TheHeldCreateAlreadyInTheLibrary",
                      {"Alpha", "Beta", "Gamma", "Delta"},
                      {"Gamma"},
                      3,
                      false,
                      {},
                      {},
                      {}},
        // Made by the killed run, then renamed or trashed on the web before the restart.
        FoundInFlight{"RenamedAndTrashedOnTheWeb",
                      {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"},
                      {},
                      3,
                      true,
                      {"Alpha", "Gamma"},
                      {"Beta"},
                      {}},
        // Another device makes a twin of the second one's copy: that create goes again, and those
        // answered after it still take their own copies.
        FoundInFlight{"ATwinOfTheSecondMadeElsewhere",
                      {"Alpha", "Beta", "Alpha", "Gamma", "Delta"},
                      {},
                      4,
                      true,
                      {},
                      {},
                      {"Beta"}}),
    [](const ::testing::TestParamInfo<FoundInFlight>& info) { return std::string(info.param.name); });

// Two creates of the same prompt are found in flight after a kill while the service held the
// second. Then the first one's check sends it again, and the run is killed while the service holds
// the second one's send again, which it drops. The copy the first made then is its own: the check
// after that stop never takes it for the second's (which has none), and another device's twin is
// never taken either.
struct SecondCheckAfterAStop {
    const char* name;
    bool secondLanded;        // the service made the second's copy at the first kill
    bool twinBeforeSecond;    // another device made a twin right before the second reached it
    bool firstDeletedForGood; // the web deleted the first one's copy for good after the kill
    int copies;               // the user's copies at the end, the twin left out
};

void PrintTo(const SecondCheckAfterAStop& c, std::ostream* os) {
    *os << c.name;
}

class OutboxSecondCheckAfterAStopTest : public OutboxCreatesFoundInFlightTest,
                                        public ::testing::WithParamInterface<SecondCheckAfterAStop> {};

TEST_P(OutboxSecondCheckAfterAStopTest, NoCopyGoesToTwoCreatesAndNoTwinIsTaken) {
    const SecondCheckAfterAStop& c = GetParam();
    queueCreates({"Alpha", "Alpha"});
    ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHoldsRequest(2));
    sync->setClock(clock);
    std::optional<qint64> twin;
    if (c.twinBeforeSecond)
        twin = fake.addPrompt(account.userId, {{"title", "Alpha"}, {"prompt", bodyOf("Alpha")}});
    fake.releaseHeldRequest(c.secondLanded);
    fake.holdRequest(0);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));
    const QByteArray twinBefore = twin ? QJsonDocument(servicePrompt(*twin)).toJson() : QByteArray();
    if (c.firstDeletedForGood) {
        qint64 first = std::numeric_limits<qint64>::max();
        for (const QJsonValue& value : fake.prompts(account.userId))
            first = std::min(first, value.toObject().value("id").toInteger());
        ASSERT_TRUE(fake.deletePrompt(account.userId, first, true));
    }

    // The restart's checks: the first one's create goes again and its answer is written; the
    // second one's goes again too and is killed while the service holds it (three listings, then
    // the two creates).
    sync->setServiceRequestTimeout(serviceTimeout);
    fake.clearRequests();
    fake.holdRequest(5);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return sync->isWaitingOnEarlierSend(); }));
    clock.moveTimeSinceBootOn(serviceTimeout);
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }, 60000));
    ASSERT_EQ(creates(), 2);
    ASSERT_EQ(fake.requests().size(), 5);
    const QString snapshot = m_temp.filePath(QStringLiteral("killed again.store"));
    snapshotStore(snapshot);
    restartFrom(snapshot);
    sync->setClock(clock);
    fake.releaseHeldRequest(false);
    fake.holdRequest(0);
    ASSERT_TRUE(waitUntil([&] { return fake.requestsInProgress() == 0; }));

    pull();
    ASSERT_NO_FATAL_FAILURE(drainAfterTheWaitOut());
    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_TRUE(sync->lastError().isNull()) << sync->lastError().toStdString();
    if (twin) {
        EXPECT_EQ(QJsonDocument(servicePrompt(*twin)).toJson().toStdString(), twinBefore.toStdString())
            << "another device's prompt was changed";
    }
    EXPECT_EQ(copiesByText().value(bodyOf("Alpha")) - (twin ? 1 : 0), c.copies);
    expectStoreEqualsService();
}

INSTANTIATE_TEST_SUITE_P(
    Kills, OutboxSecondCheckAfterAStopTest,
    ::testing::Values(
        // Three copies for two creates: nothing tells which two are the user's, so both go again.
        SecondCheckAfterAStop{"ATwinBetweenTheTwo", true, true, false, 4},
        // The first one's copy is gone: it goes again, and so does the second, which made none.
        SecondCheckAfterAStop{"TheFirstOnesCopyDeletedOnTheWeb", false, false, true, 2}),
    [](const ::testing::TestParamInfo<SecondCheckAfterAStop>& info) { return std::string(info.param.name); });

// The restart comes later than the service's time-out after the last send: nothing is waited for.
// Only the creates that left (the two answered before the kill and the held one) are looked for at
// the service, with one listing; the three marked after the held one never left and go out as new.
TEST_F(OutboxCreatesFoundInFlightTest, ALateRestartWaitsNothingAndLooksOnlyForWhatLeft) {
    queueCreates({"One", "Two", "Three", "Four", "Five", "Six"});
    ASSERT_NO_FATAL_FAILURE(killWhileTheServiceHolds(3, true));
    clock.moveTimeSinceBootOn(1500ms);
    sync->setServiceRequestTimeout(1s);
    fake.clearRequests();
    drain();

    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(sync->earlierSendWaits(), 0);
    EXPECT_EQ(creates(), 3);
    int listings = 0;
    for (const FakeRequest& request : fake.requests())
        listings += request.method == "GET" && request.path == "/api/prompts" ? 1 : 0;
    EXPECT_EQ(listings, 2); // the live and the archived prompts, beside the trash
    for (const char* title : {"One", "Two", "Three", "Four", "Five", "Six"})
        EXPECT_EQ(copiesByText().value(bodyOf(title)), 1) << title;
    expectStoreEqualsService();
}

// A send whose connection broke before any answer may still be under way at the service: the
// drain stops, says it waits for the service rather than showing an error, and goes on by itself
// once the service's time-out has passed, with nobody asking again.
TEST_F(OutboxCreatesFoundInFlightTest, ADroppedSendIsSentOnByItselfOnceTheTimeOutHasPassed) {
    const qint64 id = addPrompt("Pinned later");
    pull();
    sync->setServiceRequestTimeout(1s);
    enqueue(WriteOpKind::promptTogglePin, id, {{"pinned", true}});
    fake.dropNext(1);
    drain();
    ASSERT_EQ(allOps().size(), 1);
    EXPECT_TRUE(sync->isWaitingOnEarlierSend());
    clock.moveTimeSinceBootOn(1s);

    ASSERT_TRUE(waitUntil([&] { return allOps().isEmpty() && !sync->isDraining(); }, 30000));
    EXPECT_TRUE(servicePrompt(id).value("pinned").toBool());
    EXPECT_FALSE(sync->isWaitingOnEarlierSend());
    EXPECT_TRUE(sync->lastError().isNull());
}

// An ordinary quit while a create is out lets it end and writes its answer; the marks of the creates
// after it go back. The next start finds nothing in flight: it neither waits nor looks anything up.
TEST_F(OutboxCreatesFoundInFlightTest, AQuitLetsTheRequestOutEndAndLeavesNothingInFlight) {
    queueCreates({"One", "Two", "Three", "Four", "Five"});
    fake.setHoldLimit(300ms);
    fake.holdRequest(2);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    sync->finishBeforeQuit(30s);
    fake.holdRequest(0);

    EXPECT_FALSE(sync->isDraining());
    QStringList statuses;
    for (const WriteOpPtr& queued : allOps())
        statuses.append(queued->statusRaw());
    EXPECT_EQ(statuses, QStringList(3, "pending"));
    EXPECT_EQ(store->allPrompts().size(), 2);

    restart();
    sync->setServiceRequestTimeout(10min);
    fake.clearRequests();
    drain();
    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(sync->earlierSendWaits(), 0);
    EXPECT_EQ(creates(), 3);
    EXPECT_EQ(fake.requests().size(), 3);
    for (const char* title : {"One", "Two", "Three", "Four", "Five"})
        EXPECT_EQ(copiesByText().value(bodyOf(title)), 1) << title;
}

// A quit that waits on the create out says why in a window once the wait lasts, and goes once the
// service has answered.
TEST_F(OutboxCreatesFoundInFlightTest, AQuitWaitingOnTheRequestOutSaysWhyUntilItIsAnswered) {
    queueCreates({"One"});
    fake.holdRequest(1);
    sync->drainQueue();
    ASSERT_TRUE(waitUntil([&] { return fake.isHoldingRequest(); }));
    const auto shownWait = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("sendQuitWait") && top->isVisible())
                return true;
        }
        return false;
    };
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!shown && shownWait()) {
            shown = true;
            fake.releaseHeldRequest(true);
            fake.holdRequest(0);
        }
    });
    watch.start(20);
    app::SendQuitWait::holdQuit(*sync, 60s);
    watch.stop();

    EXPECT_TRUE(shown);
    EXPECT_FALSE(shownWait());
    EXPECT_FALSE(sync->isDraining());
    EXPECT_TRUE(allOps().isEmpty());
    EXPECT_EQ(creates(), 1);
}

} // namespace
} // namespace cadrel::test
