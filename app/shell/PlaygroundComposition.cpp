/*
 * Builds the Playground's objects in dependency order and connects them to the settings and the
 * library window. The client, catalog, key and history come first, then the model, and last the
 * controller, which is handed all of them. registerInto() then gives the view registry two
 * factories whose panes share that one controller, so both columns work on the same state.
 */
#include "app/shell/PlaygroundComposition.h"

#include "app/library/LibraryViewRegistry.h"
#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundEditorPane.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundResponsePane.h"
#include "app/settings/AppSettings.h"
#include "core/openrouter/ModelCatalog.h"
#include "core/openrouter/OpenRouterAddress.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterKey.h"

namespace cadrel::app {

PlaygroundComposition::PlaygroundComposition(QNetworkAccessManager& network, core::APIClient& api,
                                             core::LocalWrites& writes,
                                             core::OpenRouterKey::Backend keyBackend, OutputsServices outputs,
                                             AppSettings& settings, NewPromptFiling& filing, QObject* parent)
    : QObject(parent) {
    const QUrl root = core::OpenRouterAddress::fromEnvironment();
    // Client and catalog get the same root, so both talk to the same address.
    m_openRouter = new core::OpenRouterClient(network, root, this);
    m_catalog = new core::ModelCatalog(network, root, {}, this);
    m_key = new core::OpenRouterKey(std::move(keyBackend), this);
    m_history = new PlaygroundHistoryStore();
    m_model = new PlaygroundModel(this);
    // The signal below reports only later changes, so the starting value is set by hand.
    m_model->setTemperature(settings.aiDefaultTemperature());
    connect(&settings, &AppSettings::aiDefaultTemperatureChanged, m_model,
            [model = m_model, &settings] { model->setTemperature(settings.aiDefaultTemperature()); });
    // Made last because its services are built by dereferencing the pointers set above.
    m_controller = new PlaygroundController(*m_model,
                                            PlaygroundServices{*m_openRouter, *m_catalog, *m_key, writes, api,
                                                               network, *m_history, outputs, &filing},
                                            this);
}

// The controller goes before the history it was given. Left to QObject's child cleanup, which runs
// after this body, it would outlive the history.
PlaygroundComposition::~PlaygroundComposition() {
    delete m_controller;
    delete m_history;
}

void PlaygroundComposition::registerInto(LibraryViewRegistry& views) const {
    // The factories capture the controller itself rather than `this`, so they may run only while
    // the controller exists.
    PlaygroundController* controller = m_controller;
    views.setSectionPane(LibrarySection::playground, [controller](LibraryWindowController&, QWidget* parent) {
        return new PlaygroundEditorPane(*controller, parent);
    });
    views.setSectionDetail(LibrarySection::playground,
                           [controller](LibraryWindowController&, QWidget* parent) {
                               return new PlaygroundResponsePane(*controller, parent);
                           });
}

} // namespace cadrel::app
