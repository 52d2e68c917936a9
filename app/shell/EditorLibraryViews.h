#pragma once

namespace cadrel::app {

struct EditorServices;
class LibraryViewRegistry;

// Puts the prompt form into the library window's detail column: a blank new prompt while the
// window creates one, the edit form while it edits the selected prompt.
class EditorLibraryViews {
public:
    static void registerInto(LibraryViewRegistry& views, const EditorServices& services);
};

} // namespace cadrel::app
