#pragma once

#include "app/outputs/OutputsServices.h"

namespace cadrel::app {

class LibraryIndex;
class OutputEditingSession;

// What sample output editing needs: the renderers' services, the library index (to follow the
// shown prompt's changes) and the session that saves and uploads.
struct OutputEditingServices {
    OutputsServices outputs;
    LibraryIndex& index;
    OutputEditingSession& session;
};

} // namespace cadrel::app
