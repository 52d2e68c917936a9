#pragma once

#include <QtGlobal>

#include <functional>

namespace cadrel::core {

class LocalWrites;

// Work that writes through LocalWrites after a suspension (an import, "Use server" storing what it
// fetched, records it read from the service) holds one of these, taken when it starts (before its
// request leaves). Its writes go through only while the account
// it started under is still the one here: once that account's session ends (sign-out, an expired
// session, another account signing in) or the store is emptied, LocalWrites refuses them, so
// nothing the job queues afterwards lands in the next user's outbox. ended() tells the job it may
// stop. Cheap to copy; main thread only; LocalWrites outlives it.
class BackgroundWriter {
public:
    // Whether the account this writer started under has ended; its writes are refused from then on.
    bool ended() const;
    // LocalWrites::batch for this job: one transaction, then one drain request. Refused (false,
    // nothing written, no drain) once ended.
    bool batch(const std::function<void()>& changes) const;
    // The job's own bookkeeping in one transaction, without a drain request; refused likewise.
    bool record(const std::function<void()>& changes) const;
    // The outbox as it stood when the job started (LibraryStore::outboxMark): a record the job read
    // from the service may predate the answer of an operation on it that ended since.
    quint64 outboxMark() const { return m_outboxMark; }

private:
    friend class LocalWrites;
    BackgroundWriter(LocalWrites& writes, quint64 account, quint64 outboxMark)
        : m_writes(&writes), m_account(account), m_outboxMark(outboxMark) {}

    LocalWrites* m_writes;
    quint64 m_account;
    quint64 m_outboxMark;
};

} // namespace cadrel::core
