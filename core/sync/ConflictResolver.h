#pragma once

#include "core/sync/SyncEngine.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::core {

class APIClient;
class LocalWrites;

// Settles a conflict the service reported for a prompt or a collection, for the detail view's
// banner and the Sync settings alike. Either choice retires the rejected operations in the same
// store transaction as its own write, so the record is held no longer and the conflict does not
// come back after a restart:
// - keepMine queues an update carrying the user's version on the stamp of the service's record the
//   conflict met (it replaces that record, not a later change made elsewhere, which meets a
//   conflict of its own); the service's answer to it is then stored as synced;
// - useServer fetches the service's record and stores it as synced; nothing is sent. Offline it
//   changes nothing and the conflict stays; answered after its account ended, it stores nothing.
// Owned by the composition root; the work finishes when the view that asked has gone.
class ConflictResolver : public QObject {
    Q_OBJECT

public:
    using ConflictKey = SyncEngine::ConflictKey;

    ConflictResolver(APIClient& api, LocalWrites& writes, SyncEngine& sync, QObject* parent = nullptr);

    // True once the kept version is queued (it is sent by the drain this asks for).
    bool keepMine(const ConflictKey& key);
    // True once the service's version is stored.
    QCoro::Task<bool> useServer(ConflictKey key);
    // Why the last choice changed nothing, in words for the user; empty after one that worked.
    QString lastError() const { return m_lastError; }

private:
    std::optional<QJsonObject> keptVersion(const ConflictKey& key);
    static QJsonObject overlay(QJsonObject under, const QJsonObject& over);
    QCoro::Task<bool> storeServerVersion(ConflictKey key);

    APIClient& m_api;
    LocalWrites& m_writes;
    SyncEngine& m_sync;
    QString m_lastError;
};

} // namespace cadrel::core
