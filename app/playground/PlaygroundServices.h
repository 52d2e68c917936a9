#pragma once

#include "app/outputs/OutputsServices.h"

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class LocalWrites;
class ModelCatalog;
class OpenRouterClient;
class OpenRouterKey;
} // namespace cadrel::core

namespace cadrel::app {

class NewPromptFiling;
class PlaygroundHistoryStore;

// What the Playground needs from the rest of the application; every reference outlives it.
struct PlaygroundServices {
    core::OpenRouterClient& openRouter;
    core::ModelCatalog& catalog;
    core::OpenRouterKey& key;
    // The one local-first write path (Save as Sample); its store is where prompts are looked up.
    core::LocalWrites& writes;
    // Creates prompts for Save as Prompt; its base address and token serve the image upload.
    core::APIClient& api;
    QNetworkAccessManager& network;
    PlaygroundHistoryStore& history;
    // The sample-output renderers draw the response.
    OutputsServices outputs;
    // Files a run saved as a prompt in the chosen collection (none: not filed).
    NewPromptFiling* filing = nullptr;
};

} // namespace cadrel::app
