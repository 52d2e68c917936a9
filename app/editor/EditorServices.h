#pragma once

namespace cadrel::core {
class APIClient;
class LibraryStore;
class LocalWrites;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class SampleOutputSource;

// What the prompt editor works with; the composition root fills it and everything in it outlives
// every form, so a save or request that outlives its form still completes.
struct EditorServices {
    core::LibraryStore& store;
    // The service client: creating prompts and the AI requests.
    core::APIClient& api;
    // Edits are local-first through the one write path.
    core::LocalWrites& writes;
    // The default generation model.
    AppSettings& settings;
    SampleOutputSource& sampleOutput;
};

} // namespace cadrel::app
