#pragma once

#include "core/models/SyncKind.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::core {

// What views and writers need of the sync engine: ask for work, read its state, follow its
// signals. Requests start the work and return at once; the work belongs to the engine and goes on
// when the asking view is gone. The application's engine is SyncCoordinator; tests use a double.
class SyncEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPulling READ isPulling NOTIFY isPullingChanged)
    Q_PROPERTY(bool isDraining READ isDraining NOTIFY isDrainingChanged)
    Q_PROPERTY(QDateTime lastPullAt READ lastPullAt NOTIFY lastPullAtChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY isOfflineChanged)

public:
    struct ConflictKey {
        SyncKind kind = SyncKind::prompt;
        qint64 id = 0;
        bool operator==(const ConflictKey&) const = default;
    };

    struct ConflictInfo {
        ConflictKey key;
        QString message;
        QDateTime occurredAt;
        // The service refused the change for what it carries (message: its reason), rather than
        // for a change made elsewhere; settled the same way.
        bool refused = false;
    };

    using Conflicts = QHash<ConflictKey, ConflictInfo>;

    using QObject::QObject;

    virtual bool isPulling() const = 0;
    virtual bool isDraining() const = 0;
    // The session waits for the service to be reachable again: nothing is pulled or sent, and a
    // pull or sync request checks the session first.
    virtual bool isOffline() const = 0;
    // A send may still be under way at the service (its answer was lost): nothing more goes out
    // until the service's time-out for it has passed, then sending goes on by itself.
    virtual bool isWaitingOnEarlierSend() const { return false; }
    // Invalid while no pull has completed in this run.
    virtual QDateTime lastPullAt() const = 0;
    // Null while there is no error to show.
    virtual QString lastError() const = 0;
    // The records whose owed operations the service rejected as conflicting; they last (in the
    // store) until the user settles them (ConflictResolver).
    virtual const Conflicts& conflicts() const = 0;
    std::optional<ConflictInfo> conflict(const ConflictKey& key) const;
    virtual void clearConflict(const ConflictKey& key) = 0;

    // Reads the service's changes into the store, unless a pull is running.
    virtual void requestPull() = 0;
    // Sends the outbox. A request while a drain runs is remembered: one more drain follows it, so
    // an operation queued after the running drain read its list is still sent.
    virtual void requestDrain() = 0;
    // "Sync now": a pull, then a drain.
    virtual void requestSync() = 0;
    // Ends once no drain runs and none is owed to a request; at once when idle.
    virtual QCoro::Task<> drainSettled() = 0;

    // A create sent outside the outbox (OnlineCreate) holds the drain while it is out: no drain
    // starts before releaseDrains() (one asked for meanwhile runs then), so no create the outbox
    // sends is made on the service between that create's leaving and its lost answer's handover.
    virtual void holdDrains() {}
    virtual void releaseDrains() {}
    // An operation put into the outbox in flight and sent without an answer: the drain checks it
    // at once when the service answered (unreadably), otherwise only once the service's time-out
    // has passed since now (a little after it left), as for its own sends.
    virtual void sentWithoutAnswer(const QUuid& op, bool answered) {
        Q_UNUSED(op);
        Q_UNUSED(answered);
    }
    // A write sent outside the outbox (OnlineCreate) found the service out of reach: the session
    // waits for it as it does after the drain's own sends, so the footer does not read "Synced"
    // over a save that did not reach the service.
    virtual void serviceUnreachable() {}

signals:
    void isPullingChanged(bool);
    void isDrainingChanged(bool);
    void isOfflineChanged(bool);
    void isWaitingOnEarlierSendChanged(bool);
    void lastPullAtChanged(const QDateTime&);
    void lastErrorChanged(const QString&);
    void conflictsChanged();
    // No drain runs any more and none is owed to a request (or the engine stopped).
    void drainsSettled();
    // The library's account is done with here: its session ended (sign-out, expiry), another
    // account is taking the store, or the store was emptied. Sent before the store is emptied
    // where the engine empties it; LocalWrites then refuses the background writers of that account.
    void accountEnded();
};

size_t qHash(const SyncEngine::ConflictKey& key, size_t seed = 0) noexcept;

} // namespace cadrel::core
