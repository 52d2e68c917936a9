#pragma once

namespace cadrel::app {

struct EditorServices;
class LibraryViewRegistry;
class PlaygroundModel;

// Puts the prompt form into the library window's detail column: a new prompt's form (blank, or
// filled from a chosen template) while the window creates one, the edit form while it edits the
// selected prompt. The window's sign-out asks
// about the forms' and the Playground's typed text first.
class EditorLibraryViews {
public:
    static void registerInto(LibraryViewRegistry& views, const EditorServices& services,
                             PlaygroundModel& playground);
};

} // namespace cadrel::app
