#pragma once

namespace cadrel::core::KVMetadataKey {

// Where the change pull keeps its position in the service's change feed.
inline constexpr const char* lastSyncSince = "sync.lastSince";
inline constexpr const char* inFlightCursor = "sync.inFlightCursor";
// Records the pull passed over and fetches again on their own (RecordsToFetch).
inline constexpr const char* promptsToFetch = "sync.promptsToFetch";
inline constexpr const char* collectionsToFetch = "sync.collectionsToFetch";

} // namespace cadrel::core::KVMetadataKey
