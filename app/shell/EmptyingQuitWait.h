#pragma once

#include "app/shell/QuitWaitWindow.h"

#include <chrono>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// Holds a quit while the library is being emptied or erased for a signed-out account (on a thread
// of its own): a program ending before it would leave that account's text in the file until the
// next start. A wait longer than a moment (a slow disk) shows this window saying why. It has no
// button and does not close: the work always ends by itself, quickly where another program holds
// the file (the emptying fails at once and stays owed to the next start).
class EmptyingQuitWait : public QuitWaitWindow {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds moment{400};

    // Returns at once when no emptying runs.
    static void holdQuit(core::LibraryStore& store);

private:
    EmptyingQuitWait();
};

} // namespace cadrel::app
