#pragma once

namespace cadrel::core {
class AuthService;
class ConflictResolver;
class LibraryStore;
class OpenRouterKey;
class StoreEraseRetry;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class AutostartEntry;
class OpenRouterKeyStore;
class SettingsShellHooks;
class UserDefaults;

// What the Settings window works with; filled by the root, by doubles in tests.
struct SettingsServices {
    AppSettings& settings;
    UserDefaults& defaults;
    core::LibraryStore& store;
    core::SyncCoordinator& sync;
    // Settles the conflicts the Sync pane lists.
    core::ConflictResolver& conflicts;
    core::AuthService& auth;
    // Writes the key with every keyring job checked; then the held copy is refreshed, so the
    // Playground and the editor use the new key at once.
    OpenRouterKeyStore& openRouterKey;
    core::OpenRouterKey& heldOpenRouterKey;
    AutostartEntry& autostart;
    SettingsShellHooks& shell;
    // Tells while a sign-out's emptying of the library is held up; none in some tests.
    core::StoreEraseRetry* eraseRetry = nullptr;
};

} // namespace cadrel::app
