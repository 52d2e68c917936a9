#pragma once

#include "core/sync/OpOutcome.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cadrel::core {

class APIClient;
class LibraryStore;
class SyncSession;
class WriteOp;
struct Prompt;
struct PromptCollection;

// Sends one outbox operation to the service and writes the answer into the store. Every error
// becomes an outcome; only SyncSessionEnded escapes, when the run was abandoned meanwhile.
class WriteOpExecutor {
public:
    WriteOpExecutor(APIClient& api, LibraryStore& store, const SyncSession& session)
        : m_api(api), m_store(store), m_session(session) {}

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

private:
    QCoro::Task<OpOutcome> dispatch(const WriteOp& op);
    // The flag value a pin or archive toggle records (none for one queued before they did).
    static std::optional<bool> intendedFlag(const WriteOp& op);
    QCoro::Task<bool> toggleAlreadyApplied(const WriteOp& op, qint64 id);
    QCoro::Task<bool> trashAlreadyApplied(const WriteOp& op, qint64 id, bool trashed);
    QCoro::Task<bool> adoptCreatedPrompt(const WriteOp& op);
    QCoro::Task<QList<Prompt>> createdCandidates(QJsonObject payload, QString title, QString text);
    QCoro::Task<bool> adoptCreatedCollection(const WriteOp& op);
    QCoro::Task<bool> updateAlreadyApplied(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> updatePrompt(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> createPrompt(const WriteOp& op);
    QCoro::Task<OpOutcome> togglePrompt(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> sharePrompt(const WriteOp& op, qint64 id);
    QCoro::Task<OpOutcome> createCollection(const WriteOp& op);
    QCoro::Task<OpOutcome> shareCollection(const WriteOp& op, qint64 id);
    // Reads the record back after the operation was answered and caches it; one that cannot be
    // read is left to the change feed (none). Other failures are thrown.
    QCoro::Task<> refreshCollection(const WriteOp& op, qint64 id);
    QCoro::Task<std::optional<Prompt>> refreshPrompt(const WriteOp& op, qint64 id);
    void storeAnswer(const WriteOp& op, const Prompt& answer);
    void storeAnswer(const WriteOp& op, const PromptCollection& answer);
    void storeCreated(const WriteOp& op, const PromptCollection& created);
    void restampFollowingUpdates(const WriteOp& op, const std::optional<QString>& oldStamp,
                                 const std::optional<QString>& newStamp);
    // Holds a store write back for writeAnswer().
    void later(std::function<void()> write);
    std::optional<QString> cachedStamp(qint64 id);
    QCoro::Task<bool> adoptMovedStamp(const WriteOp& op, std::optional<QString> before);

    APIClient& m_api;
    LibraryStore& m_store;
    const SyncSession& m_session;
    bool m_mayHaveBeenSent = false;
    QString m_followUpError;
    AnswerWrites m_answerWrites;
};

} // namespace cadrel::core
