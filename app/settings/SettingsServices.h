#pragma once

namespace cadrel::core {
class AuthService;
class LibraryStore;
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
    core::AuthService& auth;
    OpenRouterKeyStore& openRouterKey;
    AutostartEntry& autostart;
    SettingsShellHooks& shell;
};

} // namespace cadrel::app
