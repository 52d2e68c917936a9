#pragma once

#include <functional>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

class PlaygroundModel;

// Asked before a sign-out the user chose, wherever it starts: each prompt form holding typed text
// first (UnsavedFormsQuestion), then the Playground when it holds typed text (the sign-out closes
// it), then, when changes made here have not reached the service yet, whether to throw them away:
// signing out empties this computer's copy of the library, outbox included.
class SignOutQuestion {
public:
    // Runs `go` once nothing would be lost, or once the user chose to lose it.
    static void askThen(core::LibraryStore& store, PlaygroundModel& playground, std::function<void()> go);
    // Runs `go` at once when the Playground holds no typed text, else once the user chose "Discard"
    // in the question put over the Playground (the text still counts as typed: letting it go is the
    // caller's, once the sign-out goes ahead).
    static void askAboutPlayground(PlaygroundModel& playground, std::function<void()> go);
    // The question about `count` unsent changes.
    static void askAboutUnsent(int count, std::function<void()> go);
};

} // namespace cadrel::app
