#pragma once

namespace cadrel::core {
class AIServiceRequest;
class APIClient;
class LibraryStore;
class LocalWrites;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class NewPromptFiling;
class SampleOutputSource;

// What the prompt editor works with; the composition root fills it and everything in it outlives
// every form, so a save or request that outlives its form still completes.
struct EditorServices {
    core::LibraryStore& store;
    // The service client: creating prompts.
    core::APIClient& api;
    // The AI requests (metadata fill, suggestions, tag suggestions); a 401 there never signs out.
    core::AIServiceRequest& ai;
    // Edits are local-first through the one write path.
    core::LocalWrites& writes;
    // The default generation model.
    AppSettings& settings;
    SampleOutputSource& sampleOutput;
    // Files a created prompt in the chosen collection (none: not filed).
    NewPromptFiling* filing = nullptr;
};

} // namespace cadrel::app
