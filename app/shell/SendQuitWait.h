#pragma once

#include "app/shell/QuitWaitWindow.h"

#include <chrono>

namespace cadrel::core {
class SyncCoordinator;
}

namespace cadrel::app {

// Holds a quit while a change is on its way to the service, for at most `bound`, so that its
// answer is written and the next start finds nothing in flight (SyncCoordinator::finishBeforeQuit).
// A wait longer than a moment shows this window saying why.
class SendQuitWait : public QuitWaitWindow {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds moment{400};

    static void holdQuit(core::SyncCoordinator& sync, std::chrono::milliseconds bound);

private:
    SendQuitWait();
};

} // namespace cadrel::app
