#pragma once

namespace cadrel::core {
class AuthService;
class LibraryStore;
class LocalWrites;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class FocusedValues;
class LibraryBackend;
class LibraryIndex;
class LibraryTransfer;
class LibraryViewRegistry;
class NewPromptFiling;
class PromptCopier;
class QuickPanelKey;
class WindowOpener;

// What the library window works with; the composition root fills it and everything in it outlives
// the window. Tests fill it with doubles.
struct LibraryServices {
    core::LibraryStore& store;
    LibraryIndex& index;
    core::SyncEngine& sync;
    core::LocalWrites& writes;
    PromptCopier& copier;
    // The service calls beyond sync: collection members, duplicates, sign-out.
    LibraryBackend& backend;
    // The application's preferences (the sidebar's expanded collections).
    AppSettings& settings;
    // What the detail column, the section panes and the sheets show.
    const LibraryViewRegistry& views;
    // The sidebar's account footer; none shows only "Sign in".
    core::AuthService* auth = nullptr;
    // Where the window publishes its actions for the menu commands (none: not published).
    FocusedValues* focused = nullptr;
    // Library export and import (none: the hooks do nothing).
    LibraryTransfer* transfer = nullptr;
    // Opens prompt detail windows, the settings, the main window (none: those are unavailable).
    WindowOpener* windows = nullptr;
    // Files new prompts in the chosen collection; the window adds them to the members it shows.
    NewPromptFiling* filing = nullptr;
    // The key that opens the Quick Panel, which the welcome names (none: the key it starts with).
    const QuickPanelKey* quickPanelKey = nullptr;
};

} // namespace cadrel::app
