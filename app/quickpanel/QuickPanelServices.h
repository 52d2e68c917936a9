#pragma once

namespace cadrel::core {
class AuthService;
class LibraryStore;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class DesktopWindows;
class LibraryIndex;
class PromptCopier;
class UserDefaults;
class WindowOpener;

// What the Quick Panel and the variable fill forms use of the rest of the application.
struct QuickPanelServices {
    core::LibraryStore& store; // the collections
    core::AuthService& auth;
    core::SyncEngine& sync; // whether a pull is running
    LibraryIndex& index;    // the prompts and their folded texts
    PromptCopier& copier;
    UserDefaults& defaults; // remembered variable values and the remember preference
    AppSettings& settings;  // the fill-in sheet's remember checkbox writes through it
    WindowOpener& windows;
    DesktopWindows& desktop;
};

} // namespace cadrel::app
