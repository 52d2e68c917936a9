/*
 * Answers engine calls from plain fields and counters; no coroutine here suspends.
 */
#include "tests/support/FakeSyncEngine.h"

namespace cadrel::test {

void FakeSyncEngine::clearConflict(const ConflictKey& key) {
    conflictList.remove(key);
    emit conflictsChanged();
}

void FakeSyncEngine::requestDrain() {
    ++drains;
    if (onDrain)
        onDrain();
}

QCoro::Task<> FakeSyncEngine::drainSettled() {
    co_return;
}

void FakeSyncEngine::setState(bool isPulling, const QString& lastError) {
    // Both fields change before either signal, so a slot sees the new pair.
    pulling = isPulling;
    error = lastError;
    emit isPullingChanged(pulling);
    emit lastErrorChanged(error);
}

} // namespace cadrel::test
