#pragma once

#include <functional>

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class LibraryStore;
class ModelCatalog;
class OpenRouterClient;
class OpenRouterKey;
} // namespace cadrel::core

namespace cadrel::app {

class PlaygroundHistoryStore;

// What the Playground needs from the rest of the application; every reference outlives it.
struct PlaygroundServices {
    core::OpenRouterClient& openRouter;
    core::ModelCatalog& catalog;
    core::OpenRouterKey& key;
    core::LibraryStore& store;
    // Creates prompts for Save as Prompt; its base address and token serve the image upload.
    core::APIClient& api;
    QNetworkAccessManager& network;
    PlaygroundHistoryStore& history;
    // Starts an outbox drain and returns at once.
    std::function<void()> requestDrain;
};

} // namespace cadrel::app
