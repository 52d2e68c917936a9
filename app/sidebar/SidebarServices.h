#pragma once

namespace cadrel::core {
class AuthService;
class LibraryStore;
class LocalWrites;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class LibraryIndex;

// What the sidebar works with; all of it outlives the sidebar.
struct SidebarServices {
    core::LibraryStore& store;
    // The counts and the recent tags.
    LibraryIndex& index;
    // The collection writes (and through them the drain).
    core::LocalWrites& writes;
    // The collection editor waits for the drain that sends a new collection.
    core::SyncEngine& sync;
    // The expanded collections.
    AppSettings& settings;
    // The account footer; none shows only "Sign in".
    core::AuthService* auth = nullptr;
};

} // namespace cadrel::app
