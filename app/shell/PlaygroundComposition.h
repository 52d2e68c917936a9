#pragma once

#include "app/outputs/OutputsServices.h"
#include "core/openrouter/OpenRouterKey.h"

#include <QObject>

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class LocalWrites;
class ModelCatalog;
class OpenRouterClient;
} // namespace cadrel::core

namespace cadrel::app {

class AppSettings;
class LibraryViewRegistry;
class NewPromptFiling;
class PlaygroundController;
class PlaygroundHistoryStore;
class PlaygroundModel;

// The Playground's long-lived half, built once by the root services: the OpenRouter client and
// model catalog (shared with the editor's sample-output generation), the key, the run history and
// the controller with its model. It lives for the whole process, so a "Test in Playground" request
// made while the Playground is not on screen waits here until it is.
class PlaygroundComposition : public QObject {
    Q_OBJECT

public:
    // keyBackend: where the OpenRouter key is kept (the keyring in the application). The
    // Playground's temperature starts at, and follows, the preferences' default temperature.
    PlaygroundComposition(QNetworkAccessManager& network, core::APIClient& api, core::LocalWrites& writes,
                          core::OpenRouterKey::Backend keyBackend, OutputsServices outputs,
                          AppSettings& settings, NewPromptFiling& filing, QObject* parent = nullptr);
    ~PlaygroundComposition() override;

    core::OpenRouterClient& openRouter() const { return *m_openRouter; }
    core::ModelCatalog& catalog() const { return *m_catalog; }
    // The key cache; the settings window calls refresh() or save() when it changes the key.
    core::OpenRouterKey& key() const { return *m_key; }
    PlaygroundController& controller() const { return *m_controller; }

    // The library window's Playground section: the editor pane as its content column, the response
    // pane as its detail column.
    void registerInto(LibraryViewRegistry& views) const;

private:
    core::OpenRouterClient* m_openRouter;
    core::ModelCatalog* m_catalog;
    core::OpenRouterKey* m_key;
    PlaygroundHistoryStore* m_history;
    PlaygroundModel* m_model;
    PlaygroundController* m_controller;
};

} // namespace cadrel::app
