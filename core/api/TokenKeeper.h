#pragma once

#include "core/api/OwedTokenRemoval.h"
#include "core/api/TokenStore.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace cadrel::core {

// Keeps the session's token in its store (the keyring) behind the session's back: the session
// lives in memory and never waits on the store, which may take long to answer, answer after any
// time-out, or never answer. Main thread only.
//
// Only the last wish counts (a sign-in, a
// sign-out and another sign-in while the keyring is stopped end as the last sign-in). A write the
// store leaves unanswered past its patience is said (failure()) and asked again while the first ask
// is still waited for, as is one it breaks off (a stopped or restarting keyring), until one gets
// through; an older write that ends after a newer one has the newest written again.
//
// A removal is owed from the moment it is asked until the store has done it (or a later token has
// replaced the old one): with a marker file, that debt outlives the process. The marker names the
// signed-out tokens by fingerprint (OwedTokenRemoval), so whoever reads the store while it is owed
// tells a signed-out token, never used and removed at the next start, from a newer sign-in's,
// which is used and kept whatever was killed or delayed between its write and the marker's end.
class TokenKeeper : public QObject {
    Q_OBJECT

public:
    // The first wait before a write or read the store broke off goes out again; it doubles up to
    // the longest.
    static constexpr std::chrono::milliseconds firstRetry{2000};
    static constexpr std::chrono::milliseconds longestRetry{30000};
    // How long a read or write may take before the wait is said (the keyring may be asking for its
    // password, or be stopped); the keyring's own time-out when that is shorter.
    static constexpr std::chrono::milliseconds patience{1500};

    explicit TokenKeeper(std::unique_ptr<TokenStore> store, QObject* parent = nullptr);
    ~TokenKeeper() override;

    TokenStore& store() const { return *m_store; }

    // The marker every program of a user's session honours: the one beside `settingsFile`.
    static QString owedRemovalMarkerBeside(const QString& settingsFile);
    // Where an owed removal is recorded across runs (none: only within this run).
    void setOwedRemovalMarker(const QString& path) { m_marker = path; }
    // Where it is recorded when the marker's folder takes no file (read-only, or a file stands in
    // its place): beside that folder. Every reader of the marker reads this one too.
    static QString fallbackMarkerOf(const QString& marker);
    bool removalOwed() const;
    // Why the removal owed could be recorded in neither place, in the user's words: it then lives
    // only as long as this run. Nothing once it is recorded, or done.
    std::optional<QString> unrecordedRemoval() const { return m_owedHere ? m_unrecorded : std::nullopt; }

    // A sign-out recorded elsewhere (beside the library) whose removal the store may not have done:
    // any kept token is owed its removal, as if the marker said so, but those of `signedInSince`
    // (fingerprints), sign-ins made since.
    void oweRemovalSparing(const QSet<QByteArray>& signedInSince);
    // Keeps `token` (present) or removes the kept one (absent). An owed removal, and a sign-in that
    // spares its token from one, is recorded before this returns.
    void keep(const std::optional<QString>& token);
    // Why the last wish is not done yet (the store is silent) or could not be done; nothing once
    // it is done or while it is under way within the store's patience.
    std::optional<TokenStore::SaveFailure> failure() const { return m_failure; }
    // Whether the last wish is still to be done (asked, retried or waiting for an answer).
    bool isKeeping() const { return m_written != m_wish; }

    // The kept token, read without holding the thread, for as long as the store takes (asked again
    // while it breaks off). With a removal owed from an earlier run, a signed-out token kept is
    // not given: its removal goes out and the answer is no token, as when none is found (the
    // removal still goes out: nothing is owed only once the store has done it); a token signed in
    // since is given, and nothing is owed any more. Ends early, with nothing, once a wish is made meanwhile
    // (the session changed: what was kept no longer matters).
    QCoro::Task<TokenStore::Loaded> read();
    // The same, read while the thread waits on the store, for a short-lived client beside the one
    // that signs in and out: it gives no signed-out token, and leaves the removal to that client,
    // whose newer sign-in a removal from here could not be ordered with.
    std::optional<QString> readNow();
    // A read resting between two asks ends now, with nothing: its client is shutting down, and a
    // task left suspended past the end of the program would hold its callers forever.
    void endPausedRead();

signals:
    // failure(), isKeeping(), unrecordedRemoval() or removalOwed() changed.
    void keepingChanged();
    // The read is taking longer than patience, or broke off and is asked again (`failure`
    // says why when it broke off).
    void readDelayed(std::optional<cadrel::core::TokenStore::SaveFailure> failure);

private:
    QCoro::Task<> attempt(quint64 wish, std::optional<QString> wanted);
    void setFailure(const std::optional<TokenStore::SaveFailure>& failure);
    // What is owed, as the marker and this run know it.
    std::optional<OwedTokenRemoval> owed() const;
    // Written to the disk before it returns: a process killed right after still owes it.
    void changeOwed(const std::function<void(OwedTokenRemoval&)>& change);
    void setUnrecorded(const std::optional<QString>& words);
    // Ends the debt once the last wish is done and no older write can still land after it.
    void settleOwed();
    // Ends the debt, unless a write of this run may still land after what was found.
    void endOwed();
    // The store answered a read: `token` is kept (or none).
    void noteKept(const std::optional<QString>& token);
    // What a read found while a removal is owed: no token when none or a signed-out one was found
    // (the removal goes out again, and only its success ends the debt), else `kept` (a token
    // signed in since), and the debt ends.
    TokenStore::Loaded finishOwedRemoval(TokenStore::Loaded kept);
    void resumePausedRead();
    // Rests the read for `wait`, or until endPausedRead().
    struct Pause {
        TokenKeeper* keeper;
        std::chrono::milliseconds wait;
        bool await_ready() const noexcept { return keeper->m_readsEnded; }
        void await_suspend(std::coroutine_handle<> read) const;
        void await_resume() const noexcept {}
    };

    std::unique_ptr<TokenStore> m_store;
    QString m_marker;
    std::optional<OwedTokenRemoval> m_owedHere;
    std::optional<QString> m_unrecorded;
    // Fingerprints of every token this run kept or found kept: a sign-out owes the removal of
    // each, since an older write may still land after a newer one. Whether what the store held
    // before this run's writes is known (read, or overwritten).
    QSet<QByteArray> m_seen;
    bool m_keptKnown = false;
    std::optional<QString> m_wanted;
    quint64 m_wish = 0;
    quint64 m_written = 0;
    bool m_writtenCleanly = false;
    // The wishes whose asks the store has not answered yet.
    QList<quint64> m_asking;
    std::optional<TokenStore::SaveFailure> m_failure;
    QTimer* m_silence;
    QTimer* m_retry;
    std::chrono::milliseconds m_nextRetry = firstRetry;
    // The read resting between two asks, and what wakes it.
    QTimer* m_readPause;
    std::coroutine_handle<> m_pausedRead;
    bool m_readsEnded = false;
    // Tells the writes still waiting on the store that this keeper is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace cadrel::core
