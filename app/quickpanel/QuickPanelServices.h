#pragma once

#include <QtGlobal>

namespace cadrel::core {
class APIClient;
class AuthService;
class LibraryStore;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class DesktopWindows;
class UserDefaults;

// Opens the application's windows for the panel's actions; the shell answers it.
class QuickPanelWindowOpener {
public:
    virtual ~QuickPanelWindowOpener() = default;
    virtual void showMainWindow() = 0;
    virtual void openSettings() = 0;
    virtual void openPromptDetail(qint64 promptId) = 0;
};

// What the Quick Panel and the variable fill forms use of the rest of the application.
struct QuickPanelServices {
    core::LibraryStore& store;
    core::APIClient& api;
    core::AuthService& auth;
    core::SyncCoordinator& sync;
    UserDefaults& defaults; // remembered variable values and the remember preference
    AppSettings& settings;  // the fill-in sheet's remember checkbox writes through it
    QuickPanelWindowOpener& windows;
    DesktopWindows& desktop;
};

} // namespace cadrel::app
