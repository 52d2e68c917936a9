#pragma once

#include <functional>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// Asked before a sign-out the user chose, wherever it starts: each prompt form holding typed text
// first (UnsavedFormsQuestion), then, when changes made here have not reached the service yet,
// whether to throw them away: signing out empties this computer's copy of the library, outbox
// included.
class SignOutQuestion {
public:
    // Runs `go` once nothing would be lost, or once the user chose to lose it.
    static void askThen(core::LibraryStore& store, std::function<void()> go);
    // The question about `count` unsent changes.
    static void askAboutUnsent(int count, std::function<void()> go);
};

} // namespace cadrel::app
