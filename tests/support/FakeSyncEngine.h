#pragma once

#include "core/sync/SyncEngine.h"

#include <functional>

namespace cadrel::test {

// A sync engine that counts what it is asked for instead of talking to a service. State changes
// are set by the test and signalled as the real engine does.
class FakeSyncEngine : public core::SyncEngine {
    Q_OBJECT

public:
    using SyncEngine::SyncEngine;

    bool isPulling() const override { return pulling; }
    bool isDraining() const override { return draining; }
    bool isOffline() const override { return offline; }
    QDateTime lastPullAt() const override { return pulledAt; }
    QString lastError() const override { return error; }
    const Conflicts& conflicts() const override { return conflictList; }
    void clearConflict(const ConflictKey& key) override;

    void requestPull() override { ++pulls; }
    void requestDrain() override;
    void requestSync() override { ++syncs; }
    QCoro::Task<> drainSettled() override;

    // isPulling and lastError (null: none), each signalled.
    void setState(bool isPulling, const QString& lastError);

    bool pulling = false;
    bool draining = false;
    bool offline = false;
    QDateTime pulledAt;
    QString error;
    Conflicts conflictList;
    int pulls = 0;
    int drains = 0;
    int syncs = 0;
    // Runs on every drain request, after it is counted (e.g. to look at the store at that moment).
    std::function<void()> onDrain;
};

} // namespace cadrel::test
