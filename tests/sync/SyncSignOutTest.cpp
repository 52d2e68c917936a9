/*
 * Checks what happens to pulls, drains, the kept library and running imports when the account
 * behind them ends or changes. The tests put data on a fake service, start a run through sync, and
 * then end the account at a chosen moment: from a request hook, from an import's progress
 * callback, from a timer, or while a started coroutine is suspended. Afterwards they compare the
 * local store, the run flags and what the service received. Sign-in reaches the store either
 * directly through prepareForUser or through an AuthService that sync follows, and that step
 * decides whether the stored rows are kept or emptied.
 */
#include "tests/sync/SyncTestFixture.h"

#include "core/api/AuthService.h"
#include "core/models/User.h"
#include "core/store/KVMetadataKey.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/SignOut.h"
#include "core/sync/StoreOwner.h"
#include "core/sync/StoreSessionRecord.h"
#include "core/transfer/ImportControl.h"
#include "core/transfer/LibraryImport.h"
#include "core/transfer/UnfinishedImport.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace cadrel::test {
namespace {

using namespace cadrel::core;

const QString sinceKey = QString::fromLatin1(KVMetadataKey::lastSyncSince);
const QString cursorKey = QString::fromLatin1(KVMetadataKey::inFlightCursor);

class SyncSignOutTest : public SyncTest {
protected:
    // Empty means no prompts, collections or outbox entries and neither of the two sync positions.
    // Other metadata is not looked at, so a store that has just been made over to a user by
    // prepareForUser still counts as empty.
    bool storeIsEmpty() const {
        return store->allPrompts(true).isEmpty() && store->allCollections(true).isEmpty() &&
               store->allWriteOps().isEmpty() && !store->metadata(sinceKey) && !store->metadata(cursorKey);
    }
};

TEST_F(SyncSignOutTest, PullInterruptedBySignOutWritesNothingMore) {
    // 250 prompts have to span more than one page, or the hook below would never see request 2.
    // The test cannot pass by accident in that case: the pull would finish and leave its rows in
    // the store, and storeIsEmpty would fail.
    for (int i = 0; i < 250; ++i)
        addPrompt(QStringLiteral("Prompt %1").arg(i));
    // Signed out between the first and the second page: the second page arrives into a cleared store.
    api->beforeFeedRequest = [&](int n) {
        if (n == 2) {
            EXPECT_TRUE(sync->resetForSignOut());
        }
    };
    pull();
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_FALSE(sync->isPulling());
    // Being cut off is not reported as a failure, and the one page that did arrive does not count
    // as a completed pull.
    EXPECT_TRUE(sync->lastError().isNull());
    EXPECT_FALSE(sync->lastPullAt().isValid());
}

// The sign-out paths that only empty the store stop the running runs just as well.
TEST_F(SyncSignOutTest, ClearingTheStoreStopsRunningRuns) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    for (int i = 0; i < 250; ++i)
        addPrompt(QStringLiteral("Prompt %1").arg(i));
    // The store is cleared directly here, without resetForSignOut, so sync has to learn from the
    // store itself that its run is over.
    api->beforeFeedRequest = [&](int n) {
        if (n == 2)
            store->clear();
    };
    pull();
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_FALSE(sync->isPulling());

    // The store was emptied above, so this update is the only thing in it. The hook clears the
    // store once the request is through, and the drain must then neither write the answer back nor
    // go on running.
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited"}});
    api->afterRequest = [&](const QString&) { store->clear(); };
    drain();
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_FALSE(sync->isDraining());
}

// As the program ends its client is shut down first; a save whose answer was cut off then asks for
// a drain. None starts: it would wait for answers that never come, and what is owed stays in the
// outbox, unmarked, for the next start.
TEST_F(SyncSignOutTest, AClientShutDownStartsNoDrainAndLeavesTheOutboxOwed) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    pull();
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited"}});
    // Taken after the pull, so that the pull's own requests do not count and the comparison at the
    // end shows whether the refused drain sent anything.
    const int requestsBefore = fake.requestCount();
    api->shutDown();
    sync->requestDrain();
    EXPECT_FALSE(sync->isDraining());
    // An ASSERT, because first() on the next line needs a non-empty list.
    ASSERT_EQ(allOps().size(), 1);
    EXPECT_EQ(allOps().first()->status(), WriteOpStatus::pending);
    EXPECT_EQ(fake.requestCount(), requestsBefore);
}

TEST_F(SyncSignOutTest, PullSignedOutBeforeItsFirstAnswerWritesNothing) {
    addPrompt(QStringLiteral("Prompt"));
    // A QCoro task runs at once up to its first suspension, so the pull has begun and is waiting
    // for its answer when the reset comes.
    QCoro::Task<> running = sync->pullDeltas();
    ASSERT_TRUE(sync->resetForSignOut());
    // The run is dropped by the reset itself: the flag is already down while the coroutine is
    // still suspended.
    EXPECT_FALSE(sync->isPulling());
    // Lets the abandoned coroutine run to its end. Without this wait the checks below would look
    // at the store before the late answer had a chance to be written.
    QCoro::waitFor(running);
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_FALSE(sync->lastPullAt().isValid());
}

TEST_F(SyncSignOutTest, DrainInterruptedBySignOutWritesNothingMore) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited"}});
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited again"}});
    // The hook fires once the service has applied the update but before the drain has dealt with
    // the answer, so the sign-out falls between the two queued edits.
    api->afterRequest = [&](const QString& operation) {
        if (operation == QStringLiteral("updatePrompt")) {
            EXPECT_TRUE(sync->resetForSignOut());
        }
    };
    drain();
    // The answer of the first update is not cached and the second update is never sent.
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_FALSE(sync->isDraining());
    // The title tells the three outcomes apart: "Prompt" would mean the first update never
    // arrived, "Edited again" that the second was still sent, and "Edited" that exactly the first
    // got through.
    EXPECT_EQ(servicePrompt(p).value("title").toString(), QStringLiteral("Edited"));
}

TEST_F(SyncSignOutTest, NewRunsStartRightAfterSignOut) {
    addPrompt(QStringLiteral("Prompt"));
    // Left suspended on purpose, so that an old run and a new one overlap.
    QCoro::Task<> abandoned = sync->pullDeltas();
    ASSERT_TRUE(sync->resetForSignOut());
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
    QCoro::Task<> fresh = sync->pullDeltas();
    // The new pull must really be waiting for an answer. Were the abandoned run still counted as
    // running, the call could return at once without pulling anything.
    EXPECT_FALSE(fresh.isReady());
    // Both runs are brought to their end before the checks, so the end of the abandoned one has
    // had its chance to disturb the state of the fresh one.
    QCoro::waitFor(abandoned);
    QCoro::waitFor(fresh);
    EXPECT_FALSE(sync->isPulling());
    EXPECT_EQ(store->allPrompts().size(), 1);
    EXPECT_TRUE(sync->lastPullAt().isValid());
}

TEST_F(SyncSignOutTest, SameUserKeepsTheStoreAcrossRestarts) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    // Has to come before the pull. It records whose store this is; rows pulled into a store
    // without a known user are emptied at the next prepareForUser, as
    // StoreOfNoKnownUserIsEmptiedOnSignIn shows.
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
    pull();
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "Offline edit"}});
    restart();
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
    EXPECT_EQ(store->allPrompts().size(), 1);
    EXPECT_EQ(store->pendingWriteOps().size(), 1);
    EXPECT_TRUE(store->metadata(sinceKey).has_value());
}

TEST_F(SyncSignOutTest, AnotherUserGetsAnEmptiedStoreBeforeTheFirstPull) {
    const qint64 mine = addPrompt(QStringLiteral("Mine"));
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
    pull();
    // Two kinds of unsent work, because they would leak differently: the create would turn up as
    // an extra prompt in the other account, while the update would change the title of the first
    // user's prompt.
    enqueue(WriteOpKind::promptCreate, std::nullopt, {{"title", "Not sent yet"}, {"prompt", "x"}});
    enqueue(WriteOpKind::promptUpdate, mine, {{"title", "Not sent either"}});

    // The session expired and somebody else signs in on this machine.
    const FakeService::Account other = fake.addSignedInUser(QStringLiteral("other"));
    const qint64 theirs = fake.addPrompt(other.userId, QJsonObject{{"title", "Theirs"}, {"prompt", "y"}});
    // The token changes without any sign-out or reset, which leaves prepareForUser as the step
    // that has to notice the other user and empty the store.
    api->setToken(other.token);
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(other.userId)));
    EXPECT_TRUE(storeIsEmpty());

    pull();
    drain();
    ASSERT_EQ(store->allPrompts().size(), 1);
    EXPECT_EQ(store->allPrompts().first()->id(), theirs);
    // Nothing of the first user's outbox reached the other account.
    EXPECT_EQ(fake.prompts(other.userId).size(), 1);
    EXPECT_EQ(servicePrompt(mine).value("title").toString(), QStringLiteral("Mine"));
}

TEST_F(SyncSignOutTest, FollowedSessionPreparesTheStoreBeforeItReportsSignedIn) {
    AuthService auth(api.get());
    sync->followSession(&auth);
    auth.finalizeSignIn(account.token, *User::fromJson(*fake.user(account.userId)));
    addPrompt(QStringLiteral("Mine"));
    pull();
    ASSERT_EQ(store->allPrompts().size(), 1);

    const FakeService::Account other = fake.addSignedInUser(QStringLiteral("other"));
    // Stays unset until a sign-in is reported. The final comparison with true therefore fails both
    // when the store still held rows and when the signal never came.
    std::optional<bool> emptyWhenSignedIn;
    // Connected after the first sign-in, so the value comes from the second one. The test inside
    // skips changes to the signed-out state.
    QObject::connect(&auth, &AuthService::isAuthenticatedChanged, [&] {
        if (auth.isAuthenticated())
            emptyWhenSignedIn = storeIsEmpty();
    });
    auth.logout();
    // Waited for, because emptying the store for another user is not finished when the call
    // returns.
    cadrel::test::awaitTask(auth.finalizeSignIn(other.token, *User::fromJson(*fake.user(other.userId))));
    EXPECT_EQ(emptyWhenSignedIn, true);
}

// What lets a later start open the library without the service: only the token its user was
// confirmed with, kept as a digest, through a cache reset but not past another user's sign-in.
TEST_F(SyncSignOutTest, TheKeptLibraryVouchesOnlyForTheTokenItsUserWasConfirmedWith) {
    AuthService auth(api.get());
    sync->followSession(&auth);
    auth.finalizeSignIn(account.token, *User::fromJson(*fake.user(account.userId)));
    // Built once and asked again after each step below, so its answers have to follow the store's
    // current contents.
    StoreSessionRecord record(*store);
    ASSERT_TRUE(record.confirmedUser(account.token));
    EXPECT_EQ(record.confirmedUser(account.token)->id, account.userId);
    EXPECT_FALSE(record.confirmedUser(QStringLiteral("another token")));
    EXPECT_NE(store->metadata(StoreOwner::tokenDigestKey), std::optional<QString>(account.token));

    // A cache reset drops the cached library but not the record of who was confirmed, so the same
    // token still finds its user afterwards.
    ASSERT_TRUE(sync->resetLocalCache());
    ASSERT_TRUE(record.confirmedUser(account.token));

    const FakeService::Account other = fake.addSignedInUser(QStringLiteral("other"));
    auth.logout();
    cadrel::test::awaitTask(auth.finalizeSignIn(other.token, *User::fromJson(*fake.user(other.userId))));
    // The other user's sign-in replaces the record: the earlier token is no longer vouched for,
    // even though it was accepted a moment ago.
    EXPECT_FALSE(record.confirmedUser(account.token));
    ASSERT_TRUE(record.confirmedUser(other.token));
    EXPECT_EQ(record.confirmedUser(other.token)->id, other.userId);
}

TEST_F(SyncSignOutTest, StoreOfNoKnownUserIsEmptiedOnSignIn) {
    addPrompt(QStringLiteral("Prompt"));
    // Pulled without a prepareForUser before it, which leaves rows in the store and no user
    // recorded for them.
    pull();
    ASSERT_EQ(store->allPrompts().size(), 1);
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
    EXPECT_TRUE(storeIsEmpty());
    // The sync position went with the rows, so this pull starts over and brings the prompt back.
    pull();
    EXPECT_EQ(store->allPrompts().size(), 1);
}

TEST_F(SyncSignOutTest, DrainRunningAtAccountChangeIsAbandoned) {
    const qint64 p = addPrompt(QStringLiteral("Prompt"));
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(account.userId)));
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited"}});
    enqueue(WriteOpKind::promptUpdate, p, {{"title", "Edited again"}});
    const FakeService::Account other = fake.addSignedInUser(QStringLiteral("other"));
    // Started but not waited for: the drain is suspended on its first request while the token and
    // the store's user change. Going on would send the second update with the other user's token.
    QCoro::Task<> running = sync->drainQueue();
    api->setToken(other.token);
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(other.userId)));
    QCoro::waitFor(running);
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_FALSE(sync->isDraining());
}

// A long import the account ends under (its progress dialog leaves Sign out reachable): whoever
// signs in next finds none of its prompts in their outbox or their account and no offer of its
// rest. After an expired session the same user finds the first slice queued and the rest offered.
TEST_F(SyncSignOutTest, AnImportStopsWithTheAccountItWasStartedFor) {
    // Three ways for the account to end, from most to least orderly: SignOut::run, a bare logout,
    // and a new sign-in with neither before it.
    enum class End { signOut, expiredSession, anotherAccountSignsIn };
    struct Case {
        const char* name;
        End end;
        bool sameUserReturns;
    };
    const QList<Case> cases{{"sign-out", End::signOut, false},
                            {"expired session, another user", End::expiredSession, false},
                            {"another account signs in", End::anotherAccountSignsIn, false},
                            {"expired session, same user", End::expiredSession, true}};
    QTemporaryDir files;
    QJsonArray prompts;
    // Must be larger than LibraryImport::slicePrompts, so that stopping after the first slice
    // leaves a rest to offer.
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i)
        prompts.append(QJsonObject{{"id", i + 1},
                                   {"title", QStringLiteral("Imported %1").arg(i)},
                                   {"prompt", "x"},
                                   {"createdAt", "2026-01-01T00:00:00Z"}});
    const QString exportPath = files.filePath("library.json");
    QFile exportFile(exportPath);
    ASSERT_TRUE(exportFile.open(QIODevice::WriteOnly));
    exportFile.write(QJsonDocument(QJsonObject{{"exportVersion", 1},
                                               {"exportedAt", "2026-01-01T00:00:00Z"},
                                               {"collections", QJsonArray()},
                                               {"prompts", prompts}})
                         .toJson());
    // Closing writes out what is still buffered; the importer opens the file by its path.
    exportFile.close();

    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A restart keeps the stored library, so each round uses new account names. Signing in the
        // round's first user then empties whatever the previous round left. The objects that refer
        // to the store, sync and client are built after the restart and are gone before the next
        // one.
        restart();
        ++round;
        const FakeService::Account first = fake.addSignedInUser(QStringLiteral("first%1").arg(round));
        const FakeService::Account other = fake.addSignedInUser(QStringLiteral("other%1").arg(round));
        const FakeService::Account next = c.sameUserReturns ? first : other;
        const User firstUser = *User::fromJson(*fake.user(first.userId));
        const User nextUser = *User::fromJson(*fake.user(next.userId));
        AuthService auth(api.get());
        sync->followSession(&auth);
        QCoro::waitFor(auth.finalizeSignIn(first.token, firstUser));
        LocalWrites writes(*store, *sync);
        LibraryImport importer(writes, *sync);

        auto control = std::make_shared<ImportControl>();
        int slices = 0;
        // The next sign-in waits for the library to be made theirs (an emptying, off this thread).
        std::optional<QCoro::Task<>> nextSignIn;
        control->progress = [&](const QString& text, int, int) {
            // Texts other than "Importing" are not counted, because the left side decides first.
            // The account is ended at the first slice; any later slice would still raise the
            // counter, which is how the check after the import notices one.
            if (!text.startsWith("Importing") || ++slices != 1)
                return;
            switch (c.end) {
            case End::signOut:
                EXPECT_TRUE(SignOut::run(*sync, auth).isEmpty());
                break;
            case End::expiredSession:
                auth.logout();
                break;
            case End::anotherAccountSignsIn:
                break;
            }
            // The task is kept outside the callback and waited for after the import, since the
            // callback has to return before the import can go on and find its account gone.
            nextSignIn.emplace(auth.finalizeSignIn(next.token, nextUser));
        };
        const ImportResult result = awaitTask(importer.importFiles({exportPath}, control));
        // Shows that the callback ran, and guards the dereference below.
        ASSERT_TRUE(nextSignIn.has_value());
        QCoro::waitFor(std::move(*nextSignIn));
        EXPECT_TRUE(result.accountEnded) << result.summary().toStdString();
        EXPECT_EQ(slices, 1) << "the import stops at its next slice";
        // A drain started by the sign-in may still be under way. It is left to settle first, and
        // the explicit drain then sends what remains, so the outbox and account checks see a final
        // state.
        QCoro::waitFor(sync->drainSettled());
        drain();

        EXPECT_TRUE(store->allWriteOps().isEmpty()) << "nothing of the file is left owed";
        const QJsonArray received = fake.prompts(next.userId);
        const std::optional<UnfinishedImport> offered = importer.unfinished();
        // The returning user is the one case where the queued slice survives: the store still
        // belongs to them, so their sign-in does not empty it.
        if (!c.sameUserReturns) {
            EXPECT_TRUE(received.isEmpty()) << "nothing of the file reached their account";
            EXPECT_FALSE(offered.has_value()) << "no rest of it is offered to them";
            continue;
        }
        EXPECT_EQ(received.size(), core::LibraryImport::slicePrompts) << "the first slice was theirs";
        ASSERT_TRUE(offered.has_value());
        EXPECT_EQ(offered->done, core::LibraryImport::slicePrompts);
        const ImportResult rest = awaitTask(importer.importRest());
        // The first slice plus this rest make up the 2000 prompts of the file. The count on the
        // service after the last drain confirms that none was lost and none was sent twice.
        EXPECT_EQ(rest.imported, count - core::LibraryImport::slicePrompts);
        drain();
        EXPECT_EQ(fake.prompts(next.userId).size(), count);
    }
}

// The import has queued its prompts and the sign-out comes while they are being sent: what was
// still owed is dropped with the account, so the import says it stopped, never "Imported N".
TEST_F(SyncSignOutTest, AnImportCutShortWhileSendingSaysItStopped) {
    QTemporaryDir files;
    QJsonArray prompts;
    for (int i = 0; i < 5; ++i)
        prompts.append(QJsonObject{{"id", i + 1},
                                   {"title", QStringLiteral("Imported %1").arg(i)},
                                   {"prompt", "x"},
                                   {"createdAt", "2026-01-01T00:00:00Z"}});
    const QString exportPath = files.filePath("library.json");
    QFile exportFile(exportPath);
    ASSERT_TRUE(exportFile.open(QIODevice::WriteOnly));
    exportFile.write(QJsonDocument(QJsonObject{{"exportVersion", 1},
                                               {"exportedAt", "2026-01-01T00:00:00Z"},
                                               {"collections", QJsonArray()},
                                               {"prompts", prompts}})
                         .toJson());
    exportFile.close();

    const User user = *User::fromJson(*fake.user(account.userId));
    AuthService auth(api.get());
    sync->followSession(&auth);
    auth.finalizeSignIn(account.token, user);
    LocalWrites writes(*store, *sync);
    LibraryImport importer(writes, *sync);
    // Signing in can start runs of its own. They have to be over first, or one of their requests
    // could be the one held instead of the import's second create.
    ASSERT_TRUE(waitUntil([&] { return !sync->isPulling() && !sync->isDraining(); }));
    fake.holdRequest(2); // the second create is out when the sign-out comes
    QTimer signOut;
    // Polls until the request is held. The timer stops itself before signing out so that this
    // happens once, and the request is released afterwards, so its answer comes to an account that
    // has already ended.
    QObject::connect(&signOut, &QTimer::timeout, [&] {
        if (!fake.isHoldingRequest())
            return;
        signOut.stop();
        EXPECT_TRUE(SignOut::run(*sync, auth).isEmpty());
        fake.releaseHeldRequest(false);
    });
    signOut.start(5);
    const ImportResult result = awaitTask(importer.importFiles({exportPath}));
    // A timer still running would mean the request was never held and the sign-out never took
    // place, which would make the checks below meaningless.
    EXPECT_FALSE(signOut.isActive());
    // Fewer than the five prompts in the file: the sign-out really did cut the sending short.
    EXPECT_LT(fake.prompts(account.userId).size(), 5);
    EXPECT_TRUE(result.accountEnded);
    EXPECT_EQ(result.summary(),
              QStringLiteral("Import stopped: the account was signed out before the import finished"));
}

// Signed out while the import reads its last slice, after its look between slices: that slice is
// refused with the account, and the import says it stopped, not "Imported 250 prompts".
TEST_F(SyncSignOutTest, AnImportSignedOutWhileItReadsItsLastSliceSaysItStopped) {
    QTemporaryDir files;
    QJsonArray prompts;
    // Exactly two slices, so that the one after the first progress report is also the last and no
    // further look between slices can catch the sign-out.
    for (int i = 0; i < 2 * LibraryImport::slicePrompts; ++i)
        prompts.append(QJsonObject{{"id", i + 1},
                                   {"title", QStringLiteral("Imported %1").arg(i)},
                                   {"prompt", QString(2000, QLatin1Char('x'))},
                                   {"createdAt", "2026-01-01T00:00:00Z"}});
    const QString exportPath = files.filePath("library.json");
    QFile exportFile(exportPath);
    ASSERT_TRUE(exportFile.open(QIODevice::WriteOnly));
    exportFile.write(QJsonDocument(QJsonObject{{"exportVersion", 1},
                                               {"exportedAt", "2026-01-01T00:00:00Z"},
                                               {"collections", QJsonArray()},
                                               {"prompts", prompts}})
                         .toJson());
    exportFile.close();

    const User user = *User::fromJson(*fake.user(account.userId));
    AuthService auth(api.get());
    sync->followSession(&auth);
    auth.finalizeSignIn(account.token, user);
    LocalWrites writes(*store, *sync);
    LibraryImport importer(writes, *sync);
    ASSERT_TRUE(waitUntil([&] { return !sync->isPulling() && !sync->isDraining(); }));
    auto control = std::make_shared<ImportControl>();
    bool signedOut = false;
    control->progress = [&](const QString& text, int done, int) {
        // Picks the moment when one slice is done and one is left.
        if (!text.startsWith("Importing") || done != LibraryImport::slicePrompts)
            return;
        // Comes as soon as the import waits for the next slice.
        QTimer::singleShot(0, [&] {
            signedOut = true;
            EXPECT_TRUE(SignOut::run(*sync, auth).isEmpty());
        });
    };
    const ImportResult result = awaitTask(importer.importFiles({exportPath}, control));
    // Proves that the timer fired before the import ended, so the result really belongs to a
    // sign-out during the last slice.
    EXPECT_TRUE(signedOut);
    EXPECT_TRUE(result.accountEnded);
    EXPECT_EQ(result.summary(),
              QStringLiteral("Import stopped: the account was signed out before the import finished"));
}

} // namespace
} // namespace cadrel::test
