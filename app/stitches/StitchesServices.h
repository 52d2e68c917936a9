#pragma once

namespace cadrel::core {
class APIClient;
}

namespace cadrel::app {

class LibraryIndex;
class PromptCopier;

// What the stitches section works with, filled by the composition root (tests fill it with the
// fake service's client and a store of their own). Stitches live only on the service: every write
// is an online call through `api`; the picker reads the cached library through `index`.
struct StitchesServices {
    core::APIClient& api;
    LibraryIndex& index;
    // Copies of one chain member go through the one prompt copy path.
    PromptCopier& copier;
};

} // namespace cadrel::app
