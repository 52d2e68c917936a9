#pragma once

namespace cadrel::core::KVMetadataKey {

// Where the change pull keeps its position in the service's change feed.
inline constexpr const char* lastSyncSince = "sync.lastSince";
inline constexpr const char* inFlightCursor = "sync.inFlightCursor";

} // namespace cadrel::core::KVMetadataKey
