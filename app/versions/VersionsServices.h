#pragma once

class QClipboard;

namespace cadrel::core {
class APIClient;
class LibraryStore;
class LocalWrites;
} // namespace cadrel::core

namespace cadrel::app {

// What the version history needs of the rest of the application. Every reference outlives the views.
struct VersionsServices {
    // The versions live on the service only: list, one version, restore, and the prompt itself.
    core::APIClient& api;
    // Where the prompt records the service returns are cached.
    core::LibraryStore& store;
    // Where copied version texts and diffs go.
    QClipboard& clipboard;
    // The records are written through a writer of the account that asked for them.
    core::LocalWrites& writes;
};

} // namespace cadrel::app
