#include "core/sync/SyncCoordinator.h"

#include "core/sync/SyncLog.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/AuthService.h"
#include "core/api/DecodingError.h"
#include "core/api/TransportError.h"
#include "core/store/JsonText.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/OutboxOrder.h"
#include "core/store/OwedWipe.h"
#include "core/store/WriteOp.h"
#include "core/sync/BodiesHandedOver.h"
#include "core/sync/ChangePull.h"
#include "core/sync/EngineClock.h"
#include "core/sync/HeldRecords.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/NextSignal.h"
#include "core/sync/OutcomeClassifier.h"
#include "core/sync/PostedTurn.h"
#include "core/sync/RecordsToFetch.h"
#include "core/sync/RefusedChange.h"
#include "core/sync/SendRecord.h"
#include "core/sync/StoreOwner.h"
#include "core/sync/StoreSessionRecord.h"
#include "core/sync/SyncSession.h"
#include "core/sync/WriteOpExecutor.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

namespace cadrel::core {

namespace {

const QString& ownerUserIdKey = StoreOwner::userIdKey;

bool isShareKind(WriteOpKind kind) {
    return kind == WriteOpKind::promptShare || kind == WriteOpKind::collectionShare;
}

// The record an operation acts on (collections and prompts number theirs apart), if it names one.
using RecordKey = std::pair<bool, qint64>;

std::optional<RecordKey> recordOf(const WriteOp& op) {
    if (!op.targetId())
        return std::nullopt;
    return RecordKey{WriteOpKinds::isCollectionKind(op.kind()), *op.targetId()};
}

// A provisional row (a collection create's target) is unknown to the service: nothing to settle.
bool recordsConflict(const WriteOp& op) {
    return op.targetId() && !LocalWrites::isProvisional(*op.targetId());
}

// An edit of a record the service holds, refused for what it carries: kept for the user to settle.
bool keepsRefusal(const WriteOp& op, const OpOutcome& outcome) {
    return outcome.kind == OpOutcome::Kind::failed && outcome.refusedContent &&
           RefusedChange::keeps(op.kind()) && recordsConflict(op);
}

// A prompt's create answered is held back from a commit of its own while the next operation is
// another create, sent right after it: the answer makes a record nothing else queued can name yet,
// so no operation waits on it. Anything else commits at once, as does whatever follows a drain's
// stop.
bool holdsAnswer(const WriteOp& op, const OpOutcome& outcome, const WriteOp& next) {
    return outcome.kind == OpOutcome::Kind::success && op.kind() == WriteOpKind::promptCreate &&
           next.kind() == WriteOpKind::promptCreate;
}

// A create the service refused for good takes its provisional row with it.
void dropRefusedProvisional(LibraryStore& store, const WriteOp& op) {
    if (op.kind() != WriteOpKind::collectionCreate || !op.targetId() ||
        !LocalWrites::isProvisional(*op.targetId()))
        return;
    if (const CachedCollectionPtr row = store.collection(*op.targetId()))
        store.remove(row);
}

} // namespace

SyncCoordinator::SyncCoordinator(APIClient* api, LibraryStore* store, QObject* parent)
    : SyncEngine(parent), m_api(api), m_store(store), m_generation(std::make_shared<quint64>(0)),
      m_clock(&EngineClock::system()), m_startedAt(m_clock->sinceBoot()) {
    // Whoever empties the store (a sign-out path, the settings), a run still going must not
    // write its leftovers into it.
    connect(m_store, &LibraryStore::changed, this, [this](const StoreChanges& changes) {
        if (changes.cleared) {
            stop();
            m_drainError = QString();
            m_drainRefused = false;
        }
        if (changes.cleared || mayChangeConflicts(changes.writeOps))
            readConflicts();
    });
    try {
        for (const CachedCollectionPtr& collection : m_store->allCollections(true)) {
            if (LocalWrites::isProvisional(collection->id()))
                m_leftoverProvisionals.insert(collection->id());
        }
    } catch (...) {
        // An unreadable store shows its error with the first sync.
    }
    readConflicts(true);
}

void SyncCoordinator::setClock(const EngineClock& clock) {
    m_clock = &clock;
    m_startedAt = clock.sinceBoot();
}

SyncCoordinator::~SyncCoordinator() {
    // A run still suspended somewhere must not resume into this object.
    ++*m_generation;
}

void SyncCoordinator::clearConflict(const ConflictKey& key) {
    m_conflicts.remove(key);
    emit conflictsChanged();
}

void SyncCoordinator::recordConflict(const ConflictKey& key, const QString& message, bool refused) {
    // Reading the stored operation usually listed it already.
    const std::optional<ConflictInfo> known = conflict(key);
    m_conflicts.insert(key, ConflictInfo{key, message, QDateTime::currentDateTime(), refused});
    if (!known || known->message != message || known->refused != refused)
        emit conflictsChanged();
}

void SyncCoordinator::readConflicts(bool atStart) {
    Conflicts found;
    QSet<QUuid> conflictOps;
    // The latest rejected operation of each record (in the queue's order) gives its message.
    QHash<ConflictKey, qint64> newest;
    try {
        m_store->anyWriteOp([&](const WriteOp& op) {
            if (op.status() != WriteOpStatus::conflict)
                return false;
            conflictOps.insert(op.id());
            if (!recordsConflict(op))
                return false;
            const SyncKind kind =
                WriteOpKinds::isCollectionKind(op.kind()) ? SyncKind::collection : SyncKind::prompt;
            const ConflictKey key{kind, *op.targetId()};
            if (newest.contains(key) && newest.value(key) > OutboxOrder::position(op))
                return false;
            newest.insert(key, OutboxOrder::position(op));
            const auto known = m_conflicts.constFind(key);
            const QDateTime at = known != m_conflicts.cend() ? known->occurredAt
                                 : atStart                   ? op.createdAt()
                                                             : QDateTime::currentDateTime();
            const QString stored = op.lastError().value_or(QString());
            const std::optional<QString> refusal = RefusedChange::reason(stored);
            found.insert(key, ConflictInfo{key, refusal.value_or(stored), at, refusal.has_value()});
            return false;
        });
    } catch (...) {
        return; // the list stays as it was; the store's error shows with the next sync
    }
    m_conflictOps = std::move(conflictOps);
    const bool same = found.size() == m_conflicts.size() &&
                      std::all_of(found.cbegin(), found.cend(), [&](const ConflictInfo& info) {
                          const auto known = m_conflicts.constFind(info.key);
                          return known != m_conflicts.cend() && known->message == info.message &&
                                 known->refused == info.refused;
                      });
    if (same)
        return;
    m_conflicts = std::move(found);
    emit conflictsChanged();
}

bool SyncCoordinator::mayChangeConflicts(const EntityChanges<QUuid>& ops) {
    for (const QList<QUuid>* ids : {&ops.updated, &ops.deleted}) {
        for (const QUuid& id : *ids) {
            if (m_conflictOps.contains(id))
                return true;
        }
    }
    try {
        for (const QList<QUuid>* ids : {&ops.inserted, &ops.updated}) {
            for (const QUuid& id : *ids) {
                const WriteOpPtr op = m_store->writeOp(id);
                if (op && op->status() == WriteOpStatus::conflict)
                    return true;
            }
        }
    } catch (...) {
        return true; // readConflicts keeps the list when the store cannot be read
    }
    return false;
}

void SyncCoordinator::setPulling(bool value) {
    if (m_isPulling == value)
        return;
    m_isPulling = value;
    emit isPullingChanged(value);
}

void SyncCoordinator::setDraining(bool value) {
    if (m_isDraining == value)
        return;
    m_isDraining = value;
    emit isDrainingChanged(value);
    if (value)
        return;
    if (std::exchange(m_drainOwed, false)) {
        const quint64 settledBefore = m_drainsSettled;
        drainQueue();
        // The drain owed could not start (offline, the store blocked, drains held): the request is
        // kept where it waits (the session's return, the release), and whoever waits for drains to
        // settle must not wait for it. One that started, and perhaps already ended, says so itself.
        if (m_isDraining || m_drainsSettled != settledBefore)
            return;
    }
    ++m_drainsSettled;
    emit drainsSettled();
}

void SyncCoordinator::setLastPullAt(const QDateTime& value) {
    if (m_lastPullAt == value && m_lastPullAt.isValid() == value.isValid())
        return;
    m_lastPullAt = value;
    emit lastPullAtChanged(value);
}

void SyncCoordinator::setLastError(const QString& value) {
    if (m_lastError.isNull() == value.isNull() && m_lastError == value)
        return;
    m_lastError = value;
    emit lastErrorChanged(value);
}

// ---------------------------------------------------------------------------------------------
// Requests

bool SyncCoordinator::isOffline() const {
    return m_session && m_session->isOffline();
}

void SyncCoordinator::requestPull() {
    // Offline, the request is a reason to ask the service again; its return brings the pull.
    if (isOffline()) {
        m_session->recheckSession();
        return;
    }
    pullDeltas();
}

void SyncCoordinator::requestDrain() {
    // The running drain read its list when it started: what was queued since waits for the next.
    if (m_isDraining) {
        m_drainOwed = true;
        return;
    }
    drainQueue();
}

void SyncCoordinator::requestSync() {
    if (isOffline()) {
        m_session->recheckSession();
        return;
    }
    pullThenDrain();
}

QCoro::Task<> SyncCoordinator::pullThenDrain() {
    const std::shared_ptr<quint64> generation = m_generation;
    const quint64 current = *generation;
    co_await pullDeltas();
    if (*generation == current)
        requestDrain();
}

void SyncCoordinator::releaseDrains() {
    if (m_drainHolds > 0 && --m_drainHolds == 0 && std::exchange(m_drainAfterHolds, false))
        requestDrain();
}

// Handed over by an online create whose answer was lost: waited out on the clock that cannot
// jump, from the moment the loss was seen (never earlier than it left), then checked and adopted
// or sent again by the drain like any send of its own that lost its answer.
void SyncCoordinator::sentWithoutAnswer(const QUuid& op, bool answered) {
    m_sentUnanswered.insert(op, answered ? nothingUnderWay : m_clock->sinceBoot());
}

void SyncCoordinator::serviceUnreachable() {
    if (m_session)
        m_session->reportUnreachable();
}

QCoro::Task<> SyncCoordinator::drainSettled() {
    if (m_isDraining || m_drainOwed)
        co_await NextSignal(static_cast<SyncEngine*>(this), &SyncEngine::drainsSettled);
}

// ---------------------------------------------------------------------------------------------
// Pull

QCoro::Task<> SyncCoordinator::pullDeltas() {
    if (m_isPulling || m_storeBlocked || m_preparing || isOffline())
        co_return;
    const SyncSession session(m_generation);
    setPulling(true);
    // A drain's error stays: what it left owed is still owed.
    setLastError(m_drainError);
    try {
        qCDebug(lcSync) << "pull started";
        ChangePull pull(*m_api, *m_store, session);
        co_await pull.run();
        session.check();
        if (pull.releasedMeanwhile())
            m_pullOwed = true;
        setLastPullAt(QDateTime::currentDateTime());
        if (!pull.notices().isEmpty()) {
            QStringList shown = pull.notices();
            if (!m_drainError.isEmpty())
                shown.prepend(m_drainError);
            setLastError(shown.join(QLatin1Char('\n')));
        }
        qCDebug(lcSync) << "pull finished";
    } catch (const SyncSessionEnded&) {
        co_return; // abandoned: this object may be gone, and the store is someone else's now
    } catch (...) {
        // A request cut short because the client shut down fails after this object may be gone.
        if (!session.isCurrent())
            co_return;
        setLastError(OutcomeClassifier::errorText(std::current_exception()));
        qCDebug(lcSync) << "pull failed";
    }
    setPulling(false);
    if (std::exchange(m_pullOwed, false))
        pullDeltas();
}

// Records a pull passed over while operations held them are fetched as soon as the drain has
// released them, not at some later pull. (Unreadable ones wait for the next pull the user or the
// application asks for: fetching them after every drain would gain nothing.)
std::optional<RecordsToFetch> SyncCoordinator::heldToFetch() {
    try {
        RecordsToFetch toFetch = RecordsToFetch::read(*m_store);
        if (toFetch.isEmpty())
            return std::nullopt;
        const HeldRecords held = HeldRecords::read(*m_store);
        toFetch.prompts.intersect(held.prompts);
        toFetch.collections.intersect(held.collections);
        if (toFetch.isEmpty())
            return std::nullopt;
        return toFetch;
    } catch (...) {
        return std::nullopt; // the next pull reads them again
    }
}

void SyncCoordinator::fetchReleasedRecords(const std::optional<RecordsToFetch>& heldBefore) {
    if (!heldBefore || isOffline())
        return;
    try {
        if (!heldBefore->anyReleased(HeldRecords::read(*m_store)))
            return;
    } catch (...) {
        return;
    }
    if (m_isPulling)
        m_pullOwed = true;
    else
        pullDeltas();
}

// ---------------------------------------------------------------------------------------------
// Drain

namespace {

bool createIsOwed(const WriteOp& op, const CachedCollection& collection) {
    if (op.kind() != WriteOpKind::collectionCreate)
        return false;
    if (op.targetId())
        return *op.targetId() == collection.id();
    // Queued by a version that did not name its row: the same name and parent.
    const QJsonObject payload = op.payload();
    const QJsonValue parent = payload.value(QStringLiteral("parentId"));
    const std::optional<qint64> parentId = collection.parentId();
    const bool sameParent =
        parentId ? parent.isDouble() && qint64(parent.toDouble()) == *parentId : !parent.isDouble();
    return sameParent && payload.value(QStringLiteral("name")).toString() == collection.name();
}

} // namespace

void SyncCoordinator::settleLeftoverProvisionals() {
    if (m_leftoverProvisionals.isEmpty())
        return;
    const QList<WriteOpPtr> owed = m_store->pendingWriteOps();
    QList<CachedCollectionPtr> settled;
    for (const qint64 id : std::as_const(m_leftoverProvisionals)) {
        const CachedCollectionPtr collection = m_store->collection(id);
        if (collection && std::any_of(owed.cbegin(), owed.cend(),
                                      [&](const WriteOpPtr& op) { return createIsOwed(*op, *collection); }))
            continue;
        if (collection)
            settled.append(collection);
        m_leftoverProvisionals.remove(id);
    }
    if (settled.isEmpty())
        return;
    // The real record, if the create went through, is in the store already or comes with a pull.
    m_store->transaction([&] {
        for (const CachedCollectionPtr& collection : settled)
            m_store->remove(collection);
    });
}

QCoro::Task<> SyncCoordinator::drainQueue() {
    // A client shut down (the program is ending) sends nothing more: a drain begun now would wait
    // for answers that never come, and what it owes stays in the outbox for the next start.
    if (m_isDraining || m_storeBlocked || m_preparing || isOffline() || m_api->isShutDown())
        co_return;
    if (m_drainHolds > 0) {
        m_drainAfterHolds = true;
        co_return;
    }
    // Another program had this library open first and sends its outbox: sending from here as well
    // could make a change twice. What is queued here stays owed for the next start.
    if (!m_store->holdsOutbox()) {
        setLastError(QStringLiteral("Another Cadrel is using this library, so changes made here are sent "
                                    "once Cadrel is started again on its own."));
        co_return;
    }
    const SyncSession session(m_generation);
    setDraining(true);

    QList<WriteOpPtr> ops;
    std::optional<RecordsToFetch> heldBefore;
    try {
        settleLeftoverProvisionals();
        // Operations left in flight (the program stopped mid-request) go out again, after a check.
        ops = m_store->pendingWriteOps();
        heldBefore = heldToFetch();
        sortFoundInFlight(ops);
    } catch (...) {
        setLastError(OutcomeClassifier::errorText(std::current_exception()));
        setDraining(false);
        co_return;
    }

    WriteOpExecutor executor(*m_api, *m_store, session, *m_clock);
    std::optional<OpOutcome> stoppedOn;
    // The changes the service refused for good: said, never shown as synced.
    QStringList refused;
    // ops[i, markedEnd) carry an in-flight mark this drain committed, ops[i, syncedEnd) one that is
    // on the disk: those go out without waiting for it again.
    qsizetype markedEnd = 0;
    qsizetype syncedEnd = 0;
    // The marks of the next run are committed while the run before it is sent, so the sync that
    // brings them to the disk runs meanwhile: each with the end of the marks it covers.
    std::deque<std::pair<QFuture<void>, qsizetype>> marksSyncing;
    // The records the answers committed since the last wait for the disk wrote to. An operation on
    // one of them is sent only once they are on the disk: a crash must not leave an earlier
    // operation of its record owed (to be checked against the service's later state) while this
    // one went out carrying the stamp its answer gave.
    QSet<RecordKey> answeredSinceSync;
    // In flight but not marked ahead here: sent by an earlier process, or here without an answer.
    const auto mayHaveBeenSentBefore = [this](const WriteOp& op) {
        return op.status() == WriteOpStatus::inFlight && !m_markedAhead.contains(op.id());
    };
    // The send record only moves forward: while operations that may have left earlier are still
    // owed further on, a send names the last of them, or a stop now would leave them looking as if
    // they never left.
    qsizetype furthestSent = -1;
    QUuid furthestSentId;
    for (qsizetype k = 0; k < ops.size(); ++k) {
        if (mayHaveBeenSentBefore(*ops.at(k))) {
            furthestSent = k;
            furthestSentId = ops.at(k)->id();
        }
    }
    // The operation the send record names (the last one recorded).
    QUuid recorded;
    const auto recordSend = [&](qsizetype k) {
        recorded = k < furthestSent ? furthestSentId : ops.at(k)->id();
        SendRecord::write(*m_store, recorded, *m_clock);
    };
    // Whose send needs no record of its own: the commit of the answer before it recorded it. After a
    // held answer the send is recorded by a small commit of its own.
    std::optional<QUuid> sendRecorded;
    // Answers to creates held back from their own commit: the next commit of an answer (or the one
    // owed at a run's end, below) writes them and retires their operations with it. Until then their
    // operations stay in flight in the store, so a crash has them checked against the service (and adopted),
    // never sent blindly.
    std::vector<HeldAnswer> heldAnswers;
    // At the end of a run nothing is written before the next send: the marks of the run after the
    // next are committed while the sends after it are out, then the answers held so far. Each goes
    // a piece per send, small enough to be written before that send's answer is back: the commit of
    // a whole run outlasts the round trip it hides behind, and the answer would wait for it.
    qsizetype marksOwed = 0;
    bool answersOwed = false;
    static constexpr qsizetype owedPiece = 8;
    // Writes the oldest held answers, up to limit; returns how many.
    const auto writeHeldAnswers = [&](size_t limit) {
        const size_t count = std::min(limit, heldAnswers.size());
        for (size_t k = 0; k < count; ++k) {
            for (const std::function<void()>& write : heldAnswers[k].writes)
                write();
            applyOutcome(heldAnswers[k].op, OpOutcome::success(), false);
        }
        return count;
    };
    const auto heldAnswersWritten = [&](size_t count) {
        for (size_t k = 0; k < count; ++k)
            m_sentUnanswered.remove(heldAnswers[k].op->id());
        heldAnswers.erase(heldAnswers.begin(), heldAnswers.begin() + qsizetype(count));
    };
    // Marks committed up to end while earlier operations are sent: their run waits for this sync.
    const auto marksCommitted = [&](qsizetype end, const QList<QUuid>& marked) {
        if (end != markedEnd)
            marksSyncing.emplace_back(m_store->committedToDisk(), end);
        markedEnd = end;
        m_markedAhead.unite(QSet<QUuid>(marked.cbegin(), marked.cend()));
    };
    // Stopping before ops[from] leaves: the answers held so far are written and the marks of what
    // never left go back (a failed commit leaves them in flight, to be checked by the next start).
    const auto giveBackUnsent = [&](qsizetype from) {
        try {
            QList<QUuid> unmarked;
            m_store->transaction([&] {
                writeHeldAnswers(heldAnswers.size());
                unmarked = unmarkUnsent(ops, from, markedEnd);
            });
            heldAnswersWritten(heldAnswers.size());
            for (const QUuid& id : std::as_const(unmarked))
                m_markedAhead.remove(id);
        } catch (...) {
        }
    };
    for (qsizetype i = 0; i < ops.size(); ++i) {
        // Quitting: nothing more leaves; what was answered is written and the marks of what never
        // left go back, so the next start finds nothing in flight.
        if (m_quitting) {
            giveBackUnsent(i);
            break;
        }
        const WriteOpPtr op = ops.at(i);
        const bool mayHaveBeenSent = mayHaveBeenSentBefore(*op);
        if (mayHaveBeenSent && !co_await earlierSendEnded(*op, session))
            co_return; // abandoned while it waited
        if (m_quitting) {
            --i; // stops above, before anything leaves
            continue;
        }
        if (mayHaveBeenSent)
            executor.expectSettledBy(m_sentUnanswered.value(op->id()) + m_serviceRequestTimeout);
        QList<WriteOpPtr> unconfirmedAfter;
        if (op->kind() == WriteOpKind::promptCreate || op->kind() == WriteOpKind::collectionCreate) {
            for (qsizetype k = i + 1; k <= furthestSent && k < ops.size(); ++k) {
                if (ops.at(k) && ops.at(k)->kind() == op->kind() && mayHaveBeenSentBefore(*ops.at(k)))
                    unconfirmedAfter.append(ops.at(k));
            }
        }
        executor.expectUnconfirmedAfter(std::move(unconfirmedAfter));
        if (i >= markedEnd) {
            QList<QUuid> marked;
            try {
                // A commit that fails takes the marks back with it.
                qsizetype end = i;
                m_store->transaction([&] {
                    if (heldAnswers.empty())
                        WriteOpExecutor::raiseCopyFloor(*m_store, ops, i);
                    end = markRun(ops, markRun(ops, i, marked), marked);
                });
                markedEnd = end;
                m_markedAhead.unite(QSet<QUuid>(marked.cbegin(), marked.cend()));
            } catch (...) {
                setLastError(OutcomeClassifier::errorText(std::current_exception()));
                break;
            }
        }
        // The mark (and the edit it sends) must survive a crash of the machine before anything
        // leaves: a send found in flight later is checked against the service, never repeated.
        const std::optional<RecordKey> record = recordOf(*op);
        const bool waitsForAnswers = record && answeredSinceSync.contains(*record);
        while (!waitsForAnswers && i >= syncedEnd && !marksSyncing.empty()) {
            const auto [marksSynced, end] = marksSyncing.front();
            marksSyncing.pop_front();
            if (end <= i)
                continue;
            co_await marksSynced;
            if (!session.isCurrent())
                co_return;
            syncedEnd = end;
        }
        if (waitsForAnswers || i >= syncedEnd) {
            co_await m_store->committedToDisk();
            if (!session.isCurrent())
                co_return;
            syncedEnd = markedEnd;
            answeredSinceSync.clear();
            marksSyncing.clear();
        }
        // Taken after the disk sync, which can be slow, so the time is no earlier than the send.
        // Committed before the request leaves: whatever a stop leaves in flight behind it never left.
        if (std::exchange(sendRecorded, std::nullopt) != op->id()) {
            try {
                recordSend(i);
            } catch (...) {
                stoppedOn = OpOutcome::retryLater(OutcomeClassifier::errorText(std::current_exception()));
                giveBackUnsent(i);
                break;
            }
        }
        m_markedAhead.remove(op->id());
        // Should this run be abandoned mid-request, a later drain waits from this send.
        const std::optional<std::chrono::milliseconds> sentBefore =
            m_sentUnanswered.contains(op->id()) ? std::optional(m_sentUnanswered.value(op->id()))
                                                : std::nullopt;
        m_sentUnanswered.insert(op->id(), m_clock->sinceBoot());
        OpOutcome outcome;
        qCDebug(lcSync).noquote() << "sending" << WriteOpKinds::rawValue(op->kind()) << op->id().toString()
                                  << "of"
                                  << (op->targetId() ? QString::number(*op->targetId())
                                                     : QStringLiteral("new"))
                                  << (mayHaveBeenSent ? "(checked first)" : "");
        // A create after a create: its answer is likely held, and then the next send would need a
        // commit of its own, right before it leaves, for its record. Recorded while this request is
        // out, it costs the round trip nothing; should the next one not leave after all, a stop has
        // at most that one more operation checked against the service. (Decided before the turn
        // below: this object may be gone after it.)
        const WriteOpPtr upcoming = i + 1 < ops.size() ? ops.at(i + 1) : nullptr;
        const bool recordsAhead = upcoming && op->kind() == WriteOpKind::promptCreate &&
                                  upcoming->kind() == WriteOpKind::promptCreate &&
                                  !mayHaveBeenSentBefore(*upcoming);
        // An operation that reads the service first (a check, the record right before it, a floor)
        // sends its write only once those reads are answered, which on a slow line is long after the
        // record above: the record says again, right before the write leaves, that sends up to the
        // same operation left by then, so a later run's wait for it counts from its leaving.
        executor.setSendingAfterRead([&, id = op->id()] {
            m_store->transaction([&] { SendRecord::write(*m_store, recorded, *m_clock); });
            m_sentUnanswered.insert(id, m_clock->sinceBoot());
        });
        QCoro::Task<OpOutcome> sending = executor.execute(*op, mayHaveBeenSent);
        // The request leaves once the event loop turns: what is owed to the store is written after
        // that, while it is out. Its body goes to the network thread through this thread's event
        // loop, a piece at a time, so a commit before it is all handed over holds the request back.
        co_await PostedTurn();
        const bool owedWork = marksOwed > 0 || (answersOwed && !heldAnswers.empty());
        const bool owesWork = owedWork || recordsAhead;
        if (owesWork && session.isCurrent()) {
            // Named: GCC 12 destroys a temporary inside a co_await expression twice.
            BodiesHandedOver handedOver(m_api);
            co_await handedOver;
        }
        std::optional<QString> owedFailed;
        if (!session.isCurrent()) {
            marksOwed = 0;
            answersOwed = false;
        } else if (owesWork) {
            const bool marks = marksOwed > 0;
            QList<QUuid> marked;
            qsizetype end = markedEnd;
            size_t written = 0;
            try {
                m_store->transaction([&] {
                    if (marks)
                        end = markRun(ops, markedEnd, marked, std::min(marksOwed, owedPiece));
                    else if (owedWork)
                        written = writeHeldAnswers(size_t(owedPiece));
                    if (recordsAhead)
                        recordSend(i + 1);
                });
                heldAnswersWritten(written);
                if (recordsAhead)
                    sendRecorded = upcoming->id();
            } catch (...) {
                owedFailed = OutcomeClassifier::errorText(std::current_exception());
            }
            if (!owedFailed && owedWork) {
                // Nothing is left to mark past the last operation. The answers are owed until those
                // held meanwhile are caught up with too.
                marksOwed = end < ops.size() ? marksOwed - (end - markedEnd) : 0;
                answersOwed = marks ? marksOwed == 0 : !heldAnswers.empty();
                marksCommitted(end, marked);
            }
        }
        // Read in while this one is out, so the next send does not wait on the disk for it.
        if (!owedFailed && session.isCurrent() && i + 1 < ops.size())
            ops.at(i + 1)->keepPayload();
        try {
            outcome = co_await std::move(sending);
        } catch (const SyncSessionEnded&) {
            co_return; // abandoned: this object may be gone, and the store is someone else's now
        }
        if (!session.isCurrent())
            co_return;
        qCDebug(lcSync).noquote() << "outcome" << int(outcome.kind) << "of" << op->id().toString();
        // Its answer is not written: it stays in flight in the store, as after a failed commit below.
        if (owedFailed) {
            stoppedOn = OpOutcome::retryLater(*owedFailed);
            break;
        }
        // The answer and the operation's end are one write: a stop between them would leave an
        // operation owed whose stamp (and that of the edits after it) was already moved on. Once no
        // more than one run of marked operations is left to send, the marks of the next run join
        // that write (their sync runs while that run is sent); when the drain stops, the marks of
        // the operations it will not send go back.
        const bool goesOn = outcome.kind != OpOutcome::Kind::retryLater &&
                            outcome.kind != OpOutcome::Kind::unconfirmed && !m_quitting;
        const bool marksNext = goesOn && markedEnd < ops.size() && markedEnd - (i + 1) <= markRunLength;
        // Marks whose sync has ended cover the next send without a wait.
        while (!marksSyncing.empty() && marksSyncing.front().first.isFinished()) {
            syncedEnd = std::max(syncedEnd, marksSyncing.front().second);
            marksSyncing.pop_front();
        }
        // The next one leaves right after this write, with nothing to wait for first: the record
        // of its send joins the write too.
        const WriteOpPtr next = goesOn && i + 1 < syncedEnd ? ops.at(i + 1) : nullptr;
        const std::optional<RecordKey> nextRecord = next ? recordOf(*next) : std::nullopt;
        const bool recordsNextSend =
            next && !mayHaveBeenSentBefore(*next) &&
            !(nextRecord && (nextRecord == record || answeredSinceSync.contains(*nextRecord)));
        if (recordsNextSend && holdsAnswer(*op, outcome, *next)) {
            heldAnswers.push_back({op, executor.takeAnswer()});
            if (marksNext && marksOwed == 0)
                marksOwed = markRunLength;
            // Answered: nothing of it is under way at the service. Should this run be abandoned
            // before its answer is written, a later drain checks it at once.
            m_sentUnanswered.insert(op->id(), nothingUnderWay);
            ops[i] = nullptr;
            continue;
        }
        QList<QUuid> marked;
        QList<QUuid> unmarked;
        qsizetype nextEnd = markedEnd;
        try {
            m_store->transaction([&] {
                writeHeldAnswers(heldAnswers.size());
                executor.writeAnswer();
                applyOutcome(op, outcome, mayHaveBeenSent);
                if (marksNext)
                    nextEnd = markRun(ops, markedEnd, marked);
                else if (!goesOn)
                    unmarked = unmarkUnsent(ops, i + 1, markedEnd);
                if (recordsNextSend)
                    recordSend(i + 1);
            });
        } catch (...) {
            stoppedOn = OpOutcome::retryLater(OutcomeClassifier::errorText(std::current_exception()));
            break;
        }
        if (recordsNextSend)
            sendRecorded = next->id();
        heldAnswersWritten(heldAnswers.size());
        marksCommitted(nextEnd, marked);
        for (const QUuid& id : std::as_const(unmarked))
            m_markedAhead.remove(id);
        if (record)
            answeredSinceSync.insert(*record);
        // Handled: the operation leaves memory with its payload.
        ops[i] = nullptr;
        if (outcome.kind == OpOutcome::Kind::failed)
            refused.append(refusalText(*op, outcome.message));
        if ((outcome.kind == OpOutcome::Kind::conflict && recordsConflict(*op)) ||
            keepsRefusal(*op, outcome)) {
            const SyncKind kind =
                WriteOpKinds::isCollectionKind(op->kind()) ? SyncKind::collection : SyncKind::prompt;
            recordConflict(ConflictKey{kind, *op->targetId()}, outcome.message,
                           outcome.kind == OpOutcome::Kind::failed);
        }
        // The request went out and its end is unknown: the service may still be working on it.
        if (outcome.kind == OpOutcome::Kind::retryLater && outcome.mayHaveArrived)
            m_sentUnanswered.insert(op->id(), m_clock->sinceBoot());
        // Answered, but what it did could not be read back: nothing of it is left at the service.
        else if (outcome.kind == OpOutcome::Kind::unconfirmed)
            m_sentUnanswered.insert(op->id(), nothingUnderWay);
        // Never left: an earlier send, if any, is still the one that may be under way.
        else if (outcome.kind == OpOutcome::Kind::retryLater && sentBefore)
            m_sentUnanswered.insert(op->id(), *sentBefore);
        else
            m_sentUnanswered.remove(op->id());
        if (outcome.kind == OpOutcome::Kind::retryLater || outcome.kind == OpOutcome::Kind::unconfirmed) {
            stoppedOn = outcome;
            break;
        }
        // The send waited on is settled: what follows is an ordinary sync again.
        if (mayHaveBeenSent)
            setWaitingOnEarlierSend(false);
        if (m_quitting)
            break;
    }
    try {
        settleLeftoverProvisionals();
    } catch (...) {
        stoppedOn = OpOutcome::retryLater(OutcomeClassifier::errorText(std::current_exception()));
    }
    if (stoppedOn && !m_quitting)
        resumeAfterWaitOut();
    else if (!stoppedOn)
        endWaitOut();
    showDrainResult(stoppedOn, refused, !ops.isEmpty());
    fetchReleasedRecords(heldBefore);
    setDraining(false);
}

qsizetype SyncCoordinator::markRun(const QList<WriteOpPtr>& ops, qsizetype from, QList<QUuid>& marked,
                                   qsizetype length) {
    const qsizetype end = std::min(ops.size(), from + length);
    for (qsizetype j = from; j < end; ++j) {
        // One found in flight keeps its mark: it may have been sent.
        if (ops.at(j)->status() != WriteOpStatus::pending)
            continue;
        ops.at(j)->setStatus(WriteOpStatus::inFlight);
        marked.append(ops.at(j)->id());
    }
    return end;
}

// Nothing of these left: sent in order, they come after the operation the drain stopped on. Were
// their marks kept, the next start would check each against the service and wait out the
// service's time-out first.
QList<QUuid> SyncCoordinator::unmarkUnsent(const QList<WriteOpPtr>& ops, qsizetype from, qsizetype end) {
    QList<QUuid> unmarked;
    for (qsizetype j = from; j < end; ++j) {
        const WriteOpPtr& op = ops.at(j);
        if (!m_markedAhead.contains(op->id()) || op->status() != WriteOpStatus::inFlight)
            continue;
        op->setStatus(WriteOpStatus::pending);
        unmarked.append(op->id());
    }
    return unmarked;
}

// A send that may still be under way at the service (found in flight when this process first saw
// it, or sent here without an answer) is checked only once the service's own time-out for that
// request has passed. Before then the check would read the record as the first send has not yet
// left it: a toggle or a create sent again would be applied twice, and any other change would be
// sent again and then overtaken by the first send landing late, undoing what came after it (a
// trash after a restore, a collection moved twice). Only an update carrying its content stamp is
// checked at once: a late copy of it no longer matches the stamp and is refused.
QCoro::Task<bool> SyncCoordinator::earlierSendEnded(const WriteOp& op, const SyncSession& session) {
    const WriteOpKind kind = op.kind();
    const bool stamped = (kind == WriteOpKind::promptUpdate || kind == WriteOpKind::promptToggleFavorite) &&
                         op.lastSeenContentUpdatedAt().has_value();
    if (stamped)
        co_return true;
    // On the time since boot: no setting of the wall clock, forward or back, ends the wait early or
    // starts it again.
    const std::chrono::milliseconds now = m_clock->sinceBoot();
    const auto known = m_sentUnanswered.constFind(op.id());
    // Not sent by this object (each of its sends is in m_sentUnanswered until answered): sent, if at
    // all, by an earlier process, so before this object was made. The operations found so share one
    // moment, so one wait covers all of them.
    std::chrono::milliseconds since =
        known != m_sentUnanswered.cend() ? *known : m_foundSince.value(op.id(), m_startedAt);
    since = std::min(since, now);
    m_sentUnanswered.insert(op.id(), since);
    const std::chrono::milliseconds until = since + m_serviceRequestTimeout;
    if (until <= now)
        co_return session.isCurrent();
    ++m_earlierSendWaits;
    setWaitingOnEarlierSend(true);
    // Until the moment has passed on that clock, so the operations after this one, counted from the
    // same moment, need no wait of their own (a timer may end a little early, and one does not
    // count a suspended machine). Quitting ends it: nothing more is sent anyway.
    for (std::chrono::milliseconds remaining = until - now; remaining.count() > 0 && !m_quitting;
         remaining = until - m_clock->sinceBoot()) {
        co_await QCoro::sleepFor(std::min(remaining, std::chrono::milliseconds(250)));
        if (!session.isCurrent())
            co_return false;
    }
    // The wait lasts until the send's outcome is known (the drain ends it).
    co_return session.isCurrent();
}

// Decides once, for the operations a stopped run left in flight, which may have left: those up to
// the one the last send record names (recorded before it left, so the ones after it never did, when
// the record was made in this boot of the machine; a stop of the machine may have lost the records
// after it, but the sends were all made before this boot began).
void SyncCoordinator::sortFoundInFlight(const QList<WriteOpPtr>& ops) {
    if (m_foundSorted)
        return;
    m_foundSorted = true;
    const std::optional<SendRecord> record = SendRecord::read(*m_store);
    qsizetype recorded = -1;
    for (qsizetype i = 0; record && i < ops.size(); ++i) {
        if (ops.at(i)->id() == record->op)
            recorded = i;
    }
    // When the recorded send left, on this boot's time since boot. One from another boot (or a
    // record that does not say) left before this boot began, however long ago: the full time-out
    // from this start, once for all of them, since no clock of this boot can say more.
    const bool thisBoot = record && record->inBootOf(*m_clock);
    const std::chrono::milliseconds recordedAt =
        thisBoot && record->sinceBoot ? *record->sinceBoot : m_startedAt;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const WriteOp& op = *ops.at(i);
        if (op.status() != WriteOpStatus::inFlight || m_markedAhead.contains(op.id()) ||
            m_sentUnanswered.contains(op.id()))
            continue;
        if (i <= recorded)
            m_foundSince.insert(op.id(), recordedAt);
        else if (thisBoot)
            m_markedAhead.insert(op.id());
    }
}

void SyncCoordinator::setWaitingOnEarlierSend(bool value) {
    if (m_waitingOnEarlierSend == value)
        return;
    m_waitingOnEarlierSend = value;
    emit isWaitingOnEarlierSendChanged(value);
}

// A drain that stopped on a send which may still be under way at the service goes on by itself once
// the service's time-out for it has passed: nobody has to ask again.
void SyncCoordinator::resumeAfterWaitOut() {
    std::optional<std::chrono::milliseconds> latest;
    for (auto it = m_sentUnanswered.cbegin(); it != m_sentUnanswered.cend(); ++it) {
        if (*it != nothingUnderWay && (!latest || *it > *latest))
            latest = *it;
    }
    const qint64 wait = latest ? (*latest + m_serviceRequestTimeout - m_clock->sinceBoot()).count() : 0;
    if (wait <= 0) {
        endWaitOut();
        return;
    }
    if (!m_resumeTimer) {
        m_resumeTimer = new QTimer(this);
        m_resumeTimer->setSingleShot(true);
        // Still waiting until the drain it starts has the send's outcome: the wait ends there (or
        // begins again), never in a moment that reads as an ordinary sync.
        connect(m_resumeTimer, &QTimer::timeout, this, [this] { requestDrain(); });
    }
    m_resumeTimer->start(std::chrono::milliseconds(wait + 50));
    setWaitingOnEarlierSend(true);
}

// A drain that went through (or found nothing left to wait for) settled every send it waited on.
void SyncCoordinator::endWaitOut() {
    if (m_resumeTimer)
        m_resumeTimer->stop();
    setWaitingOnEarlierSend(false);
}

void SyncCoordinator::finishBeforeQuit(std::chrono::milliseconds bound) {
    m_quitting = true;
    if (m_resumeTimer)
        m_resumeTimer->stop();
    if (!m_isDraining)
        return;
    QEventLoop loop;
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    connect(this, &SyncEngine::isDrainingChanged, &loop, [&loop](bool draining) {
        if (!draining)
            loop.quit();
    });
    loop.exec();
}

// Operations left owed never read as "synced": the reason shows until a drain sends them. One the
// service could not be reached for takes the session offline, which checks it again with backoff
// and sends what is owed once it answers.
void SyncCoordinator::showDrainResult(const std::optional<OpOutcome>& stoppedOn, const QStringList& refused,
                                      bool sentAny) {
    if (!stoppedOn && refused.isEmpty()) {
        // A refusal stays said until a drain sends something again.
        if (!sentAny && m_drainRefused)
            return;
        if (!m_drainError.isNull() && m_lastError == m_drainError)
            setLastError(QString());
        m_drainError = QString();
        m_drainRefused = false;
        return;
    }
    // Stopped on a send whose answer was lost, to be sent on once the service can no longer be
    // working on it: a wait, said as one, not an error (the transfer's own words would read as the
    // service being out of reach).
    if (stoppedOn && refused.isEmpty() && stoppedOn->kind == OpOutcome::Kind::retryLater &&
        stoppedOn->mayHaveArrived && m_waitingOnEarlierSend) {
        // A refusal stays said until a drain sends something again.
        if (!m_drainRefused) {
            if (!m_drainError.isNull() && m_lastError == m_drainError)
                setLastError(QString());
            m_drainError = QString();
        }
        if (stoppedOn->unreachable && m_session)
            m_session->reportUnreachable();
        return;
    }
    m_drainRefused = !refused.isEmpty();
    // A session that ended refuses every change after it: a few are named.
    constexpr qsizetype named = 3;
    QStringList shown = refused.mid(0, named);
    if (refused.size() > named)
        shown.append(QStringLiteral("%1 more changes were refused.").arg(refused.size() - named));
    if (stoppedOn)
        shown.append(stoppedOn->message.isEmpty() ? QStringLiteral("Changes could not be sent.")
                                                  : stoppedOn->message);
    m_drainError = shown.join(QLatin1Char('\n'));
    setLastError(m_drainError);
    if (!stoppedOn)
        return;
    if (stoppedOn->unreachable && m_session)
        m_session->reportUnreachable();
}

QString SyncCoordinator::refusalText(const WriteOp& op, const QString& message) {
    QString name;
    if (op.targetId()) {
        if (WriteOpKinds::isCollectionKind(op.kind())) {
            if (const CachedCollectionPtr collection = m_store->collection(*op.targetId()))
                name = collection->name();
        } else if (const CachedPromptPtr prompt = m_store->prompt(*op.targetId())) {
            name = prompt->title();
        }
    }
    const QString what =
        name.isEmpty() ? QStringLiteral("a change") : QStringLiteral("a change to \u201c%1\u201d").arg(name);
    return QStringLiteral("The service refused %1: %2")
        .arg(what, message.isEmpty() ? QStringLiteral("no reason given") : message);
}

void SyncCoordinator::applyOutcome(const WriteOpPtr& opPtr, const OpOutcome& outcome, bool mayHaveBeenSent) {
    WriteOp& op = *opPtr;
    if (outcome.kind == OpOutcome::Kind::success) {
        m_store->deleteOp(opPtr);
        return;
    }
    const bool keptRefusal = keepsRefusal(op, outcome);
    if (outcome.kind == OpOutcome::Kind::conflict || outcome.kind == OpOutcome::Kind::failed) {
        op.setStatus(outcome.kind == OpOutcome::Kind::conflict || keptRefusal ? WriteOpStatus::conflict
                                                                              : WriteOpStatus::failed);
        // A rejected operation is never sent again: from now on its stamp is that of the service's
        // record it met, the one the user's kept version is to replace (LocalWrites::overwrite).
        if (outcome.metStamp)
            op.setLastSeenContentUpdatedAt(outcome.metStamp);
        dropRefusedProvisional(*m_store, op);
    }
    // Whether the send arrived is unknown (the connection broke after it left, or the check before
    // sending again failed too): the next drain looks at the service first.
    else if (outcome.kind == OpOutcome::Kind::unconfirmed || outcome.mayHaveArrived || mayHaveBeenSent)
        op.setStatus(WriteOpStatus::inFlight);
    else
        op.setStatus(WriteOpStatus::pending);
    op.setAttempts(op.attempts() + 1);
    op.setLastError(keptRefusal ? RefusedChange::stored(outcome.message) : outcome.message);
    // A share password waits in the outbox only as long as the share may still be sent.
    if (outcome.kind != OpOutcome::Kind::retryLater && outcome.kind != OpOutcome::Kind::unconfirmed &&
        isShareKind(op.kind())) {
        QJsonObject payload = op.payload();
        if (payload.contains(QStringLiteral("password"))) {
            payload.remove(QStringLiteral("password"));
            op.setPayloadJSON(JsonText::writeObject(payload));
        }
    }
    m_store->saveOpUpdate();
}

// ---------------------------------------------------------------------------------------------
// Sign-out and account change

void SyncCoordinator::stop() {
    ++*m_generation;
    m_drainOwed = false;
    m_pullOwed = false;
    setPulling(false);
    setDraining(false);
    emit accountEnded();
}

void SyncCoordinator::resetState() {
    m_drainError = QString();
    m_drainRefused = false;
    setLastError(QString());
    setLastPullAt(QDateTime());
    m_sentUnanswered.clear();
    m_markedAhead.clear();
    m_foundSince.clear();
    m_foundSorted = false;
    if (m_resumeTimer)
        m_resumeTimer->stop();
    setWaitingOnEarlierSend(false);
    if (!m_conflicts.isEmpty()) {
        m_conflicts.clear();
        emit conflictsChanged();
    }
}

bool SyncCoordinator::resetForSignOut(QString* error) {
    // Whoever uses this computer next reads nothing of the account from the file either. An
    // emptying or erase another program or the disk holds up stays owed and is finished as soon
    // as it can be (StoreEraseRetry, which tells the user meanwhile).
    return resetStoreForSignOut(error, [this] {
        if (const std::optional<QString> notErased = m_store->clearAndErase())
            qCWarning(lcSync) << "The emptied library could not be erased yet:" << *notErased;
    });
}

bool SyncCoordinator::startResetForSignOut(QString* error) {
    return resetStoreForSignOut(error, [this] { m_store->startClearAndErase(); });
}

bool SyncCoordinator::resetStoreForSignOut(QString* error, const std::function<void()>& empty) {
    stop();
    resetState();
    try {
        empty();
    } catch (...) {
        if (error)
            *error = OutcomeClassifier::errorText(std::current_exception());
        return false;
    }
    return true;
}

bool SyncCoordinator::resetLocalCache() {
    try {
        QList<std::pair<QString, std::optional<QString>>> kept;
        for (const QString& key : StoreOwner::keptOnCacheReset())
            kept.append({key, m_store->metadata(key)});
        m_store->clear();
        m_store->transaction([&] {
            for (const auto& [key, value] : std::as_const(kept)) {
                if (value)
                    m_store->setMetadata(value, key);
            }
        });
    } catch (...) {
        setLastError(OutcomeClassifier::errorText(std::current_exception()));
        return false;
    }
    requestPull();
    return true;
}

QCoro::Task<bool> SyncCoordinator::prepareForUser(qint64 userId) {
    const QString owner = QString::number(userId);
    const quint64 preparation = ++m_preparations;
    const QPointer<SyncCoordinator> self(this);
    m_preparing = true;
    // Superseded by a later call, or this object gone: the later call (or nobody) finishes.
    const auto superseded = [&] { return !self || preparation != m_preparations; };
    std::optional<QString> failure;
    try {
        // A sign-out's emptying still running ends first (the store reads as empty meanwhile).
        while (m_store->emptyingRuns()) {
            co_await NextSignal(m_store, &LibraryStore::emptyingEnded);
            if (superseded())
                co_return false;
        }
        // An emptying a sign-out could not do is done before anybody uses the store, its owner
        // included: the sign-out threw away what was not sent.
        if (OwedWipe::owed(m_store->config()) ||
            m_store->metadata(ownerUserIdKey) != std::optional<QString>(owner)) {
            stop();
            resetState();
            // A file an emptying just left holds nothing of anybody (only the erase it still owes,
            // which StoreEraseRetry finishes): emptying it again would only rebuild it again.
            if (OwedWipe::owed(m_store->config()) || m_store->holdsLibraryRows()) {
                m_store->startClearAndErase();
                const bool ran = m_store->emptyingRuns();
                while (m_store->emptyingRuns()) {
                    co_await NextSignal(m_store, &LibraryStore::emptyingEnded);
                    if (superseded())
                        co_return false;
                }
                // The emptied store keeps the accounts apart; erasing what the deleted rows left in
                // the file is done when it can be, and a reader holding the log does not hold up
                // sync.
                const StoreEmptyingOutcome outcome = ran ? m_store->lastEmptying() : StoreEmptyingOutcome{};
                if (outcome.emptyFailure)
                    std::rethrow_exception(outcome.emptyFailure);
                if (outcome.eraseFailure)
                    qCWarning(lcSync) << "The emptied library could not be erased:"
                                      << OutcomeClassifier::errorText(outcome.eraseFailure);
            }
            m_store->setMetadata(owner, ownerUserIdKey);
        }
    } catch (...) {
        failure = OutcomeClassifier::errorText(std::current_exception());
    }
    m_storeBlocked = failure.has_value();
    if (failure)
        setLastError(*failure);
    m_preparing = false;
    emit preparationEnded();
    co_return !failure;
}

QCoro::Task<> SyncCoordinator::libraryPrepared() {
    const QPointer<SyncCoordinator> self(this);
    while (self && m_preparing)
        co_await NextSignal(this, &SyncCoordinator::preparationEnded);
}

std::optional<QString> SyncCoordinator::waitingFor() const {
    if (!m_preparing || !m_store->emptyingRuns())
        return std::nullopt;
    return QStringLiteral("Wiping the signed-out account's library from this computer first. Your library "
                          "opens as soon as that is done.");
}

void SyncCoordinator::followSession(AuthService* auth) {
    m_session = auth;
    m_sessionRecord = std::make_unique<StoreSessionRecord>(*m_store);
    auth->setSessionRecord(m_sessionRecord.get());
    auth->setSignInPreparation(this);
    connect(auth, &AuthService::currentUserChanged, this, [this, auth] {
        if (const std::optional<User> user = auth->currentUser())
            prepareForUser(user->id);
    });
    // A store a sign-in found held (another program, a full disk) and emptied since
    // (StoreEraseRetry) is given to the user signed in, and filled.
    connect(m_store, &LibraryStore::changed, this, [this, auth](const StoreChanges& changes) {
        if (!changes.cleared || !m_storeBlocked)
            return;
        QTimer::singleShot(0, this, [this, auth = QPointer<AuthService>(auth)] {
            const std::optional<User> user = auth ? auth->currentUser() : std::nullopt;
            if (m_storeBlocked && !m_preparing && user)
                prepareAgain(user->id);
        });
    });
    // Edits an earlier run could not send go out as soon as the service has confirmed the session.
    // A session that ends (signed out, expired) takes the account's background writers with it:
    // the store stays this user's, but whoever signs in next may be somebody else.
    connect(auth, &AuthService::isAuthenticatedChanged, this, [this, auth] {
        if (!auth->isAuthenticated())
            emit accountEnded();
        else if (!auth->isOffline())
            requestDrain();
    });
    connect(auth, &AuthService::isOfflineChanged, this, [this, auth] {
        const bool offline = auth->isOffline();
        emit isOfflineChanged(offline);
        // Confirmed again: what was queued meanwhile goes out after the service's changes.
        if (!offline && auth->isAuthenticated())
            requestSync();
    });
}

QCoro::Task<> SyncCoordinator::prepareAgain(qint64 userId) {
    const QPointer<SyncCoordinator> self(this);
    const bool prepared = co_await prepareForUser(userId);
    if (self && prepared)
        requestSync();
}

} // namespace cadrel::core
