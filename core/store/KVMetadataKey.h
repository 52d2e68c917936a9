#pragma once

namespace cadrel::core::KVMetadataKey {

// Where the change pull keeps its position in the service's change feed.
inline constexpr const char* lastSyncSince = "sync.lastSince";
inline constexpr const char* inFlightCursor = "sync.inFlightCursor";
// The operation the drain lets go out last, when, and in which boot of the machine (JSON: op, at,
// boot), committed before it leaves (SendRecord).
inline constexpr const char* lastSend = "sync.lastSend";
// The highest service id of a prompt known to the library before the creates in flight were sent:
// a copy a create made has a higher one (WriteOpExecutor::adoptCreatedPrompt).
inline constexpr const char* createdAbove = "sync.createdAbove";
// The same for collections (WriteOpExecutor::adoptCreatedCollection).
inline constexpr const char* collectionsCreatedAbove = "sync.collectionsCreatedAbove";
// Records the pull passed over and fetches again on their own (RecordsToFetch).
inline constexpr const char* promptsToFetch = "sync.promptsToFetch";
inline constexpr const char* collectionsToFetch = "sync.collectionsToFetch";
// The files of an import that has not ended, and how far it has come (written with the operations
// it queued, so a stopped import can go on where it stopped).
inline constexpr const char* importFiles = "import.files";
inline constexpr const char* importPosition = "import.position";

// Present while what an emptying of the store left in the file, its log or its kept copies is
// still to be erased (LibraryStore::clearAndErase): written with the emptying, removed once erased.
inline constexpr const char* eraseOwed = "store.eraseOwed";
// Its value once the file and its log are erased and only the kept copies are left to remove
// (any other value owes the erase of all).
inline constexpr const char* eraseOwedCopiesOnly = "copies";

} // namespace cadrel::core::KVMetadataKey
