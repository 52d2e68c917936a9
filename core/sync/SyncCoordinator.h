#pragma once

#include "core/api/SignInPreparation.h"
#include "core/store/StoreChanges.h"
#include "core/sync/OpOutcome.h"
#include "core/sync/RecordsToFetch.h"
#include "core/sync/SyncEngine.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

class QTimer;

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace cadrel::core {

class APIClient;
class AuthService;
class EngineClock;
class LibraryStore;
class StoreSessionRecord;
class SyncSession;
class WriteOp;

// The sync engine: pulls the service's change feed into the store and drains the outbox of
// local writes to the service. Main thread only. Neither operation ever throws; outcomes are
// recorded as state (flags, lastError, conflicts, the operations themselves).
//
// How the application drives it:
// - at start-up, followSession(&auth) (or prepareForUser(user.id) on every sign-in, awaited before
//   the first pull), so a store holding another user's library is emptied first;
// - requestPull() when a view asks for fresh data, requestDrain() after every local write
//   (LocalWrites does it);
// - sign-out: startResetForSignOut() (or resetForSignOut(), which waits for the emptying), then
//   AuthService::logout(). Emptying the store directly also stops a running pull or drain.
class SyncCoordinator : public SyncEngine, public SignInPreparation {
    Q_OBJECT

public:
    using OpOutcome = cadrel::core::OpOutcome;

    SyncCoordinator(APIClient* api, LibraryStore* store, QObject* parent = nullptr);
    ~SyncCoordinator() override;

    APIClient* api() const { return m_api; }
    LibraryStore* store() const { return m_store; }

    bool isPulling() const override { return m_isPulling; }
    bool isDraining() const override { return m_isDraining; }
    bool isOffline() const override;
    QDateTime lastPullAt() const override { return m_lastPullAt; }
    QString lastError() const override { return m_lastError; }
    const Conflicts& conflicts() const override { return m_conflicts; }
    void clearConflict(const ConflictKey& key) override;

    void requestPull() override;
    void requestDrain() override;
    void requestSync() override;
    QCoro::Task<> drainSettled() override;
    void holdDrains() override { ++m_drainHolds; }
    void releaseDrains() override;
    void sentWithoutAnswer(const QUuid& op, bool answered) override;
    void serviceUnreachable() override;

    // Reads the change feed from the stored position and applies it to the store. Returns at once
    // while a pull runs.
    QCoro::Task<> pullDeltas();
    // Sends the pending outbox operations, oldest first, one at a time. Returns at once while a
    // drain runs (requestDrain() remembers such a request instead).
    QCoro::Task<> drainQueue();
    // How many operations one in-flight mark covers: they are sent one after another behind a
    // single wait for the disk. The drain keeps up to two runs marked, so the wait for the next
    // run's marks is over by the time the one before it is sent.
    static constexpr qsizetype markRunLength = 32;

    // Abandons a running pull or drain: each stops at its next resumption without touching the
    // store or this object's state again. The flags drop at once, so new runs may start. Ends the
    // account's background writers too (accountEnded). Also happens whenever the store is cleared.
    void stop();
    // Sign-out: stop(), forget the in-memory state and empty the store (cache, outbox, feed
    // position, owner). Returns false, with the store's error text, when the store could not
    // be emptied; the caller ends the session anyway.
    bool resetForSignOut(QString* error = nullptr);
    // The same without waiting for the store's emptying, which goes on on a thread of its own
    // (LibraryStore::startClearAndErase): the store reads as empty at once. Returns false, with
    // the store's error text, when the emptying could not even start.
    bool startResetForSignOut(QString* error = nullptr);
    // "Reset local cache": empties the store in one transaction (keeping whose library it is),
    // then pulls everything again. When the store cannot be emptied nothing is removed, lastError
    // says why and no pull starts. Returns whether the store was emptied.
    bool resetLocalCache();
    // How long the service may go on with a request the client gave up on (its own time-out): a
    // toggle or a create that may still be under way there is not checked and sent again sooner.
    static constexpr std::chrono::milliseconds defaultServiceRequestTimeout{60'000};
    void setServiceRequestTimeout(std::chrono::milliseconds timeout) { m_serviceRequestTimeout = timeout; }
    // The clocks the engine reads (the machine's own by default). Set before the first drain; the
    // clock must outlive this object.
    void setClock(const EngineClock& clock);
    const EngineClock& clock() const { return *m_clock; }
    // How many times a drain has waited for an earlier send of an operation to end.
    int earlierSendWaits() const { return m_earlierSendWaits; }
    bool isWaitingOnEarlierSend() const override { return m_waitingOnEarlierSend; }
    // An ordinary quit: nothing more is sent, the request already out may end within `bound` and its
    // answer is written, and the marks of the operations that never left go back, so the next start
    // finds nothing in flight. Runs the event loop until then; nothing is sent after it.
    void finishBeforeQuit(std::chrono::milliseconds bound);

    // Call once a user is signed in, and await it before the first pull. When the store holds
    // another user's data (or data of no known user) it is emptied first, then marked as this
    // user's. An emptying already running (a sign-out's) is awaited rather than waited for, so the
    // window's thread never is; one that left nothing of anybody in the file is not made again.
    // Until this ends, and while it fails, pulls and drains refuse to run, so nobody's data crosses
    // accounts; lastError() says why it failed. A later call supersedes one still waiting (which
    // then returns false).
    QCoro::Task<bool> prepareForUser(qint64 userId);
    // Calls prepareForUser for every user the session signs in (or restores); the session waits for
    // it (SignInPreparation) before it reports itself authenticated, so no view can pull into
    // another user's store first. Keeps the session's record of confirmed users in the store, waits
    // while the session is offline, and pulls and sends what is owed once the service confirms it
    // again.
    void followSession(AuthService* auth);
    // SignInPreparation: the preparation running for the signed-in user, and what it waits for.
    QCoro::Task<> libraryPrepared() override;
    std::optional<QString> waitingFor() const override;

signals:
    // The preparation for a user (prepareForUser) ended, made or not.
    void preparationEnded();

private:
    // prepareForUser again for a store a sign-in found held and emptied since, then a sync.
    QCoro::Task<> prepareAgain(qint64 userId);
    void setPulling(bool value);
    void setDraining(bool value);
    void setLastPullAt(const QDateTime& value);
    void setLastError(const QString& value);
    void recordConflict(const ConflictKey& key, const QString& message, bool refused = false);
    // The conflicts are the operations waiting on one in the store, so they outlast the process
    // and end with the operation (a resolution retires it). New entries are stamped now, or with
    // their operation's time when read at start.
    void readConflicts(bool atStart = false);
    // Whether a commit that changed these operations may have changed the conflicts: the outbox
    // is read again only then, so a commit costs what it changed, not the outbox's length.
    bool mayChangeConflicts(const EntityChanges<QUuid>& ops);

    void resetState();
    // stop(), resetState() and `empty`, whose StoreError is the sign-out's error text.
    bool resetStoreForSignOut(QString* error, const std::function<void()>& empty);
    QCoro::Task<> pullThenDrain();
    // Runs the drain a request made during the last one owes.
    void drainEnded();
    // Shows why a drain left operations owed, or which changes the service refused for good
    // (nothing once one sends everything; a drain with nothing to send leaves it as it is).
    void showDrainResult(const std::optional<OpOutcome>& stoppedOn, const QStringList& refused, bool sentAny);
    // What the user is told of an operation the service refused for good.
    QString refusalText(const WriteOp& op, const QString& message);
    // Records the outcome on the operation and saves it; throws the store's error. mayHaveBeenSent:
    // the operation was in flight before this attempt, so a retry-later leaves it in flight.
    void applyOutcome(const std::shared_ptr<WriteOp>& op, const OpOutcome& outcome, bool mayHaveBeenSent);
    // Removes the provisional collections left by an earlier run once no create is owed for them.
    void settleLeftoverProvisionals();
    // Waits, where sending again could apply the operation twice, until an earlier send of it
    // can no longer reach the service. False when the run was abandoned meanwhile.
    QCoro::Task<bool> earlierSendEnded(const WriteOp& op, const SyncSession& session);
    // Marks ops[from] and the pending operations after it, up to length, in flight (saved with the
    // caller's commit); returns the end of the run and adds the ids it marked to marked.
    static qsizetype markRun(const QList<std::shared_ptr<WriteOp>>& ops, qsizetype from, QList<QUuid>& marked,
                             qsizetype length = markRunLength);
    // Gives the marks of the operations in ops[from, end) that this object marked and never sent
    // back (saved with the caller's commit); returns their ids.
    QList<QUuid> unmarkUnsent(const QList<std::shared_ptr<WriteOp>>& ops, qsizetype from, qsizetype end);
    // Which of the operations found in flight may have left, and since when (once per store).
    void sortFoundInFlight(const QList<std::shared_ptr<WriteOp>>& ops);
    void setWaitingOnEarlierSend(bool value);
    void endWaitOut();
    void resumeAfterWaitOut();
    // An answer written later, with its operation's retirement.
    struct HeldAnswer {
        std::shared_ptr<WriteOp> op;
        std::vector<std::function<void()>> writes;
    };
    // The records a pull passed over that operations hold now.
    std::optional<RecordsToFetch> heldToFetch();
    // Pulls when the drain released one of them.
    void fetchReleasedRecords(const std::optional<RecordsToFetch>& heldBefore);

    APIClient* m_api;
    LibraryStore* m_store;
    bool m_isPulling = false;
    bool m_isDraining = false;
    QDateTime m_lastPullAt;
    QString m_lastError;
    // The error the last drain stopped on, or the refusals it met, while it is the one shown.
    QString m_drainError;
    bool m_drainRefused = false;
    Conflicts m_conflicts;
    // The operations waiting on a conflict when the outbox was last read.
    QSet<QUuid> m_conflictOps;
    // Bumped by stop(); a run whose generation is stale abandons itself. Shared with running
    // coroutines so they can tell even after this object is gone.
    std::shared_ptr<quint64> m_generation;
    // Set while the store could not be confirmed as the signed-in user's: nothing syncs.
    bool m_storeBlocked = false;
    // The preparations for a user started (the latest counts), and whether one runs.
    quint64 m_preparations = 0;
    bool m_preparing = false;
    // A drain was requested while one ran.
    bool m_drainOwed = false;
    // Counts the times drains settled, so one settling is said once.
    quint64 m_drainsSettled = 0;
    // Online creates out now (holdDrains), and whether a drain waits for them to end.
    int m_drainHolds = 0;
    bool m_drainAfterHolds = false;
    // Held records were released while a pull ran: one more pull fetches them.
    bool m_pullOwed = false;
    QPointer<AuthService> m_session;
    std::unique_ptr<StoreSessionRecord> m_sessionRecord;
    // Provisional collections found at start: their creates belong to an earlier run, which can
    // no longer remove them.
    QSet<qint64> m_leftoverProvisionals;
    // Operations that may still be under way at the service, with the moment (time since boot) from
    // which that request can have lasted no longer than the service's time-out.
    QHash<QUuid, std::chrono::milliseconds> m_sentUnanswered;
    // In m_sentUnanswered: answered, nothing of it is under way.
    static constexpr std::chrono::milliseconds nothingUnderWay{std::numeric_limits<qint64>::min() / 4};
    // Operations this object marked in flight ahead of their send and has not sent: a later drain
    // sends them as pending ones, neither checked nor waited for.
    QSet<QUuid> m_markedAhead;
    const EngineClock* m_clock;
    // Any operation found in flight that this object never sent was sent, if at all, before then
    // (time since boot).
    std::chrono::milliseconds m_startedAt;
    // Operations found in flight that may have left, with the latest moment they can have left at.
    QHash<QUuid, std::chrono::milliseconds> m_foundSince;
    bool m_foundSorted = false;
    bool m_waitingOnEarlierSend = false;
    bool m_quitting = false;
    QTimer* m_resumeTimer = nullptr;
    std::chrono::milliseconds m_serviceRequestTimeout = defaultServiceRequestTimeout;
    int m_earlierSendWaits = 0;
};

} // namespace cadrel::core
