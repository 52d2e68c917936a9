#pragma once

class QNetworkAccessManager;

namespace cadrel::core {
class SyncCoordinator;
}

namespace cadrel::app {

class LibraryViewRegistry;

// Plugs the shell's own views into the library window: the command palette, the keyboard
// shortcuts help and, with the sync engine, the onboarding sheet. Other subsystems register theirs
// next to these in the composition root.
class ShellLibraryViews {
public:
    // sync, network: none leaves onboarding to its placeholder (the sheet reports to the service and
    // pulls what it seeded).
    static void registerInto(LibraryViewRegistry& views, core::SyncCoordinator* sync,
                             QNetworkAccessManager* network);
};

} // namespace cadrel::app
