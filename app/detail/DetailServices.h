#pragma once

namespace cadrel::core {
class AuthService;
class LibraryStore;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class DetailSession;
struct DetailPlugins;

// What the detail view and the detail window work with; all of it outlives every view.
struct DetailServices {
    core::LibraryStore& store;
    core::SyncEngine& sync;
    AppSettings& settings;
    // The long-lived work (saves, drains, requests) of every detail view.
    DetailSession& session;
    const DetailPlugins& plugins;
    // The sign-in session a prompt's own window follows; null where no session is kept.
    core::AuthService* auth;
};

} // namespace cadrel::app
