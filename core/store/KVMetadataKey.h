#pragma once

namespace cadrel::core::KVMetadataKey {

// Where the change pull keeps its position in the service's change feed.
inline constexpr const char* lastSyncSince = "sync.lastSince";
inline constexpr const char* inFlightCursor = "sync.inFlightCursor";
// The operation the drain sent last and when (JSON: op, at).
inline constexpr const char* lastSend = "sync.lastSend";
// Records the pull passed over and fetches again on their own (RecordsToFetch).
inline constexpr const char* promptsToFetch = "sync.promptsToFetch";
inline constexpr const char* collectionsToFetch = "sync.collectionsToFetch";
// The files of an import that has not ended, and how far it has come (written with the operations
// it queued, so a stopped import can go on where it stopped).
inline constexpr const char* importFiles = "import.files";
inline constexpr const char* importPosition = "import.position";

} // namespace cadrel::core::KVMetadataKey
