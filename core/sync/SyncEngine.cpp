/*
 * Finds one record's conflict in the table conflicts() returns, and hashes the kind and id that
 * key it.
 */
#include "core/sync/SyncEngine.h"

namespace cadrel::core {

size_t qHash(const SyncEngine::ConflictKey& key, size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(key.kind), key.id);
}

std::optional<SyncEngine::ConflictInfo> SyncEngine::conflict(const ConflictKey& key) const {
    const auto it = conflicts().constFind(key);
    // An override must return the same hash on both calls, or this comparison is meaningless.
    if (it == conflicts().cend())
        return std::nullopt;
    // Returns a copy, which stays valid when the table changes.
    return *it;
}

} // namespace cadrel::core
