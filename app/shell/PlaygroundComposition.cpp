#include "app/shell/PlaygroundComposition.h"

#include "app/playground/PlaygroundController.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundModel.h"
#include "app/playground/PlaygroundView.h"
#include "core/openrouter/ModelCatalog.h"
#include "core/openrouter/OpenRouterAddress.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/sync/SyncCoordinator.h"

#include <QPointer>

namespace cadrel::app {

PlaygroundComposition::PlaygroundComposition(QNetworkAccessManager& network, core::APIClient& api,
                                             core::LibraryStore& store, core::SyncCoordinator& sync,
                                             QObject* parent)
    : QObject(parent) {
    const QUrl root = core::OpenRouterAddress::fromEnvironment();
    m_openRouter = new core::OpenRouterClient(network, root, this);
    m_catalog = new core::ModelCatalog(network, root, {}, this);
    m_key = new core::OpenRouterKey(core::OpenRouterKey::keyringBackend(), this);
    m_history = new PlaygroundHistoryStore();
    m_model = new PlaygroundModel(this);
    QPointer<core::SyncCoordinator> drainer(&sync);
    m_controller = new PlaygroundController(*m_model,
                                            PlaygroundServices{*m_openRouter, *m_catalog, *m_key, store, api,
                                                               network, *m_history,
                                                               [drainer] {
                                                                   if (drainer)
                                                                       drainer->drainQueue();
                                                               }},
                                            this);
}

PlaygroundComposition::~PlaygroundComposition() {
    delete m_controller;
    delete m_history;
}

QWidget* PlaygroundComposition::makeView(QWidget* parent) const {
    return new PlaygroundView(*m_controller, parent);
}

} // namespace cadrel::app
