#pragma once

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/models/PromptVersion.h"
#include "core/store/WriteOpKind.h"
#include "core/sync/EngineClock.h"
#include "core/sync/OpOutcome.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cadrel::core {

class APIClient;
class CachedPrompt;
class LibraryStore;
class SyncSession;
class WriteOp;

// Sends one outbox operation to the service and writes the answer into the store. Every error
// becomes an outcome; only SyncSessionEnded escapes, when the run was abandoned meanwhile.
class WriteOpExecutor {
public:
    WriteOpExecutor(APIClient& api, LibraryStore& store, const SyncSession& session,
                    const EngineClock& clock = EngineClock::system())
        : m_api(api), m_store(store), m_session(session), m_clock(clock) {}

    // mayHaveBeenSent: the operation was under way when the program last stopped (or its outcome
    // could not be recorded), so the service may already have applied it. Toggles and creates
    // then look at the service first instead of flipping a flag back or making a second record.
    QCoro::Task<OpOutcome> execute(const WriteOp& op, bool mayHaveBeenSent = false);
    // Writes what the last execute() learned from the service into the store. The caller runs it
    // in one store transaction with the operation's own bookkeeping: a stop between the two must
    // not leave the answer stored (a stamp taken) while the operation is still owed, nor the
    // other way round.
    void writeAnswer();
    // The store writes of the last execute()'s answer, handed over instead of written: the caller
    // runs them later, in the transaction that retires the operation.
    using AnswerWrites = std::vector<std::function<void()>>;
    AnswerWrites takeAnswer() { return std::exchange(m_answerWrites, {}); }

    // ISO 8601 in UTC, whole seconds: the deletion time the store gets for local deletes.
    static QString nowText();

    // The next check of a create that may have been sent looks at the service as it stands after
    // this moment (time since boot: when that send can no longer be under way there).
    void expectSettledBy(std::chrono::milliseconds moment) { m_settledBy = moment; }
    // The creates behind the next one checked that may have been sent too, in the order sent: each
    // may have made a copy of its own, one of the same content among them.
    void expectUnconfirmedAfter(QList<std::shared_ptr<WriteOp>> creates) {
        m_unconfirmedAfter = std::move(creates);
    }
    // Called right before the operation's own write leaves when the operation read the service
    // first (a check, the record read right before it, a collection's floor): the write leaves
    // later than its send was recorded, by as long as those reads took.
    void setSendingAfterRead(std::function<void()> sending) { m_sendingAfterRead = std::move(sending); }
    // Before ops[from] and the operations after it are marked: while no create is in flight, every
    // prompt (collection) the library knows of was made before any of them can leave, so none is a
    // copy one of them made. Written with the marks.
    static void raiseCopyFloor(LibraryStore& store, const QList<std::shared_ptr<WriteOp>>& ops,
                               qsizetype from);
    // The same for a prompt's create marked outside the drain (an online create) while no other
    // prompt create is in flight. Written with its mark.
    static void raisePromptCopyFloor(LibraryStore& store);
    // A create's own floor, kept in its payload (never sent): no copy at or below it is one the
    // create made. It travels with the operation (into another library file too).
    static constexpr const char* floorKey = "createdAbove";
    static std::optional<qint64> carriedFloor(const WriteOp& op);
    // The copies another of the user's creates made or took while this one was still to be
    // checked, kept in its payload (never sent): none of them is this create's, across a stop too.
    static constexpr const char* othersCopiesKey = "othersCopies";
    // The payload with its floor raised to `floor` (never lowered).
    static QJsonObject withFloor(QJsonObject payload, std::optional<qint64> floor);

private:
    QCoro::Task<OpOutcome> dispatch(const WriteOp& op);
    // The operation's own write leaves next.
    void sending();
    // The flag value a pin or archive toggle records (none for one queued before they did).
    static std::optional<bool> intendedFlag(const WriteOp& op);
    QCoro::Task<bool> toggleAlreadyApplied(const WriteOp& op, qint64 id);
    QCoro::Task<bool> trashAlreadyApplied(const WriteOp& op, qint64 id, bool trashed);
    void storeFoundApplied(const WriteOp& op, qint64 id, const std::optional<QString>& before,
                           const Prompt& current);
    QCoro::Task<bool> adoptCreatedPrompt(const WriteOp& op);
    QCoro::Task<QList<Prompt>> createdCandidates(QJsonObject payload, QString title, QString text);
    // What a prompt's create sent, as the service's record of it must carry it.
    struct SentPrompt {
        QString title;
        QString text;
        std::optional<QString> description;
        std::optional<QStringList> tags;
        static SentPrompt of(const QJsonObject& payload);
        static QStringList tagSet(const QStringList& tags);
        bool carriedBy(const QString& recordTitle, const QString& recordText,
                       const std::optional<QString>& recordDescription, const QStringList& recordTags) const;
    };
    QCoro::Task<bool> firstMadeAsSent(const Prompt& candidate, const SentPrompt& sent);
    std::optional<qint64> createFloor(const WriteOp& op, const char* key);
    QCoro::Task<bool> adoptCreatedCollection(const WriteOp& op);
    QCoro::Task<> keepCollectionFloor(const WriteOp& op);
    // Raises the floor the create carries to `highest`, committed before it goes again.
    void keepFloor(const WriteOp& op, std::optional<qint64> highest);
    struct Applied {
        Prompt current;
        bool applied = false;
    };
    QCoro::Task<Applied> fetchApplied(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> metConflict(const WriteOp& op, qint64 id, std::exception_ptr refused,
                                       std::optional<QString> sentOn);
    QCoro::Task<OpOutcome> updatePrompt(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> sendUpdate(const WriteOp& op, qint64 id, std::optional<QString> stamp);
    // The stamp the operation carries now when it is not the one its request went out on.
    std::optional<QString> stampReplacedWhileOut(const WriteOp& op, const std::optional<QString>& sentOn);
    QCoro::Task<OpOutcome> createPrompt(const WriteOp& op);
    QCoro::Task<OpOutcome> togglePrompt(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> sharePrompt(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> createCollection(const WriteOp& op);
    QCoro::Task<OpOutcome> shareCollection(const WriteOp& op, qint64 id);
    // Reads the record back after the operation was answered and caches it; one that cannot be
    // read is left to the change feed (none). Other failures are thrown.
    QCoro::Task<> refreshCollection(const WriteOp& op, qint64 id);
    QCoro::Task<std::optional<Prompt>> refreshPrompt(const WriteOp& op, qint64 id, bool store = true);
    void storeAnswer(const WriteOp& op, const Prompt& answer);
    // The record read back after a pin, archive, trash or restore; its stamp is taken into a row
    // later operations hold only when it covers nothing but the user's own changes.
    void storeReadBack(const WriteOp& op, const Prompt& record, bool ownChangesOnly);
    void storeAnswer(const WriteOp& op, const PromptCollection& answer);
    // made: the service's answer to this create (not a copy a check found).
    void storeCreated(const WriteOp& op, const PromptCollection& created, bool made);
    // Whether creates of this kind sent before may still have made copies of their own.
    bool unconfirmedAfter(WriteOpKind kind) const;
    // A copy made while such creates follow: left out of their checks, in this run and (written
    // into their payloads with the copy's record) in any later one.
    void leaveOutOfLaterChecks(WriteOpKind kind, qint64 id);
    // The copies the user's other creates made or took that this one's check leaves out.
    QSet<qint64> othersCopies(const WriteOp& op) const;
    // A create's record, answered or found, is written with the floor moved up to it.
    void storeCreatedPrompt(const Prompt& created, bool replacesCopy);
    static std::optional<qint64> copyFloor(LibraryStore& store, const char* key);
    // Moves the floor kept under key up to `to` (never down).
    static void raiseFloor(LibraryStore& store, const char* key, std::optional<qint64> to);
    void restampFollowingUpdates(const WriteOp& op, const std::optional<QString>& oldStamp,
                                 const std::optional<QString>& newStamp);
    // Holds a store write back for writeAnswer().
    void later(std::function<void()> write);
    std::optional<QString> cachedStamp(qint64 id);
    // What a record shows the user: its content as an edit would send it, and its flags.
    struct Shown {
        QJsonObject content;
        bool pinned = false;
        bool archived = false;
        bool trashed = false;
    };
    // The record right before a pin, archive, trash or restore leaves, read when edits queued
    // behind it carry the stamp it will move; without such edits, the library's row as it stands
    // then (an edit queued while the operation is out must not count as the service's).
    struct Ahead {
        std::optional<Shown> shown;
        bool fromLibrary = false;
        // The stamp of the record `shown` stands for.
        std::optional<QString> stamp;
    };
    QCoro::Task<bool> adoptMovedStamp(const WriteOp& op, std::optional<QString> before, Ahead ahead);
    QCoro::Task<Ahead> readAhead(const WriteOp& op, qint64 id, std::optional<QString> before);
    bool restampAfter(const WriteOp& op, const std::optional<QString>& before, const Ahead& ahead,
                      const Prompt& after);
    static std::optional<Shown> shown(const CachedPrompt& prompt);
    static std::optional<Shown> shown(const Prompt& record);
    std::optional<Shown> libraryShows(qint64 id);
    std::optional<Shown> shownBefore(const WriteOp& op, qint64 id, const std::optional<QString>& before);
    bool restampAfterOwnEffect(const WriteOp& op, const std::optional<QString>& before,
                               const std::optional<Shown>& ahead, const Prompt& after,
                               bool aheadIsLibrary = false);

    APIClient& m_api;
    LibraryStore& m_store;
    const SyncSession& m_session;
    const EngineClock& m_clock;
    bool m_mayHaveBeenSent = false;
    // The service was read since the operation began (or since its last write left).
    bool m_readFirst = false;
    std::function<void()> m_sendingAfterRead;
    QString m_followUpError;
    AnswerWrites m_answerWrites;
    // The service's prompts, listed once for the checks of creates that may have been sent, with
    // the moment the listing began (time since boot); and the highest id a create of this run took
    // or made.
    std::optional<QList<Prompt>> m_copies;
    std::optional<std::chrono::milliseconds> m_copiesListedAt;
    std::optional<std::chrono::milliseconds> m_settledBy;
    std::optional<qint64> m_claimedUpTo;
    // The first version of each copy looked at since the listing (none: it could not be read).
    QHash<qint64, std::optional<PromptVersion::VersionSnapshot>> m_firstVersions;
    // The same for collections.
    std::optional<QList<PromptCollection>> m_collectionCopies;
    std::optional<std::chrono::milliseconds> m_collectionCopiesListedAt;
    std::optional<qint64> m_collectionsClaimedUpTo;
    QList<std::shared_ptr<WriteOp>> m_unconfirmedAfter;
    // Copies this run's creates made while such creates followed (prompts and collections apart:
    // the service numbers them apart).
    QSet<qint64> m_promptsMadeHere;
    QSet<qint64> m_collectionsMadeHere;
};

} // namespace cadrel::core
