#include "app/library/LibraryWindowController.h"

#include "app/library/DroppedFiles.h"
#include "app/library/LibraryBackend.h"
#include "app/library/LibraryNotifications.h"
#include "app/library/LibraryQueries.h"
#include "app/library/LibrarySearch.h"
#include "app/library/LibraryTexts.h"
#include "app/library/LibraryWindowState.h"
#include "core/api/NotificationCenter.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace cadrel::app {

LibraryWindowController::LibraryWindowController(core::LibraryStore* store, LibraryBackend* backend,
                                                 QObject* parent)
    : QObject(parent), m_store(store), m_backend(backend), m_queries(new LibraryQueries(store, this)),
      m_state(new LibraryWindowState(m_queries, this)) {
    // The outbox drain belongs to the sync engine, not to this window.
    QPointer<LibraryBackend> drainer = backend;
    m_actions = std::make_unique<LocalFirstActions>(*store, [drainer] {
        if (drainer)
            drainer->requestDrain();
    });
    connect(m_state, &LibraryWindowState::collectionSelected, this,
            [this](qint64 id) { loadCollectionPrompts(id); });
    connect(&core::NotificationCenter::instance(), &core::NotificationCenter::posted, this,
            [this](const QString& name) { notificationPosted(name); });
}

void LibraryWindowController::notificationPosted(const QString& name) {
    namespace N = LibraryNotifications;
    if (name == N::showKeyboardShortcuts)
        m_state->setShowing(LibrarySheet::shortcutsHelp, true);
    else if (name == N::quickPanelRequestNewPrompt)
        m_state->setCreatingNewPrompt(true);
    else if (name == N::quickPanelRequestNewFromAI)
        m_state->setShowing(LibrarySheet::createWithAI, true);
    else if (name == N::openPlaygroundPane)
        m_state->openPlayground();
}

void LibraryWindowController::openInNewWindow(const core::CachedPromptPtr& prompt) {
    if (openPromptWindow)
        openPromptWindow(prompt->id());
}

void LibraryWindowController::runInPlayground(const core::CachedPromptPtr& prompt) {
    core::NotificationCenter& center = core::NotificationCenter::instance();
    center.post(LibraryNotifications::loadPromptIntoPlayground,
                {{LibraryNotifications::objectKey, prompt->id()}});
    center.post(LibraryNotifications::openPlaygroundPane);
}

LibraryWindowController::~LibraryWindowController() = default;

void LibraryWindowController::copyPrompt(const core::CachedPromptPtr& prompt) {
    QGuiApplication::clipboard()->setText(prompt->promptText());
    const qint64 id = prompt->id();
    m_state->markCopied(id);
    try {
        m_store->touchLastUsed(id, QDateTime::currentDateTimeUtc());
    } catch (const core::StoreError& error) {
        qWarning("Library: recording the use of a prompt failed: %s", qPrintable(error.message()));
    }
    if (m_backend)
        m_backend->trackCopy(id);
    QTimer::singleShot(copiedMarkerMs, m_state, [state = m_state, id] { state->resetCopiedMarker(id); });
}

QCoro::Task<> LibraryWindowController::duplicate(core::CachedPromptPtr prompt) {
    const std::optional<QJsonObject> payload = LocalFirstActions::duplicatePayload(*prompt);
    QPointer<LibraryBackend> backend = m_backend;
    if (!payload || !backend)
        co_return;
    core::LibraryStore* store = m_store;
    QPointer<LibraryWindowController> self = this;
    QPointer<core::LibraryStore> storeGuard = store;
    const std::optional<core::Prompt> created = co_await backend->createPrompt(*payload);
    if (!created || !storeGuard)
        co_return;
    try {
        store->upsertFromServer(*created);
    } catch (const core::StoreError& error) {
        qWarning("Library: caching a duplicated prompt failed: %s", qPrintable(error.message()));
        co_return;
    }
    if (self)
        self->m_state->setSelectedPromptID(created->id);
}

void LibraryWindowController::bulkToggleArchived() {
    const QList<core::CachedPromptPtr> selected = m_state->bulkSelectedPrompts();
    m_actions->bulkSetArchived(selected, !LibraryTexts::bulkAllArchived(selected));
}

bool LibraryWindowController::bulkAddTag() {
    const QString tag = LibrarySearch::trimmedHorizontal(m_state->bulkTagDraft());
    if (tag.isEmpty())
        return false;
    const QList<core::CachedPromptPtr> selected = m_state->bulkSelectedPrompts();
    m_state->setBulkTagDraft(QString());
    m_state->setShowingBulkTagPopover(false);
    m_actions->bulkAddTag(selected, tag);
    return true;
}

void LibraryWindowController::bulkMoveToTrash() {
    const QList<core::CachedPromptPtr> selected = m_state->bulkSelectedPrompts();
    m_state->setBulkSelection({});
    m_actions->bulkMoveToTrash(selected);
}

QCoro::Task<> LibraryWindowController::loadCollectionPrompts(qint64 collectionId) {
    if (m_state->hasCollectionMembers(collectionId) || !m_backend)
        co_return;
    QPointer<LibraryWindowController> self = this;
    QPointer<core::LibraryStore> store = m_store;
    const std::optional<QList<core::Prompt>> prompts = co_await m_backend->collectionPrompts(collectionId);
    if (!prompts)
        co_return;
    if (self) {
        QList<qint64> ids;
        ids.reserve(prompts->size());
        for (const core::Prompt& p : *prompts)
            ids.append(p.id);
        self->m_state->setCollectionMembers(collectionId, ids);
    }
    for (const core::Prompt& p : *prompts) {
        if (!store)
            break;
        try {
            store->upsertFromServer(p);
        } catch (const core::StoreError&) {
            // The member stays in the map and is listed once a pull caches it.
        }
    }
}

LibraryEmptyState LibraryWindowController::emptyState() {
    const bool pulling = m_backend && m_backend->isPulling();
    const std::optional<QString> error = m_backend ? m_backend->lastError() : std::nullopt;
    LibraryEmptyState s =
        LibraryEmptyState::choose(m_state->searchQuery(), m_state->listFilters(), pulling, error,
                                  !m_queries->allPrompts().isEmpty(), m_state->selectedScope());
    QPointer<LibraryWindowState> state = m_state;
    QPointer<LibraryBackend> backend = m_backend;
    s.onCreate = [state] {
        if (state)
            state->setCreatingNewPrompt(true);
    };
    s.onImport = [this, self = QPointer<LibraryWindowController>(this)] {
        if (self && importWithPanel)
            importWithPanel();
    };
    s.onTemplates = [state] {
        if (state)
            state->setShowing(LibrarySheet::templatesForCreate, true);
    };
    s.onReset = [state] {
        if (state)
            state->clearFiltersAndSearch();
    };
    s.onRetry = [backend] {
        if (backend)
            backend->requestPull();
    };
    s.onCopyDiagnostics = [text = s.message] { QGuiApplication::clipboard()->setText(text); };
    return s;
}

int LibraryWindowController::importDropped(const QList<QUrl>& urls) {
    const QList<QUrl> files = DroppedFiles::localFiles(urls);
    if (importFile) {
        for (const QUrl& url : files)
            importFile(url);
    }
    return int(files.size());
}

QCoro::Task<> LibraryWindowController::signOut() {
    QPointer<LibraryBackend> backend = m_backend;
    if (backend)
        co_await backend->signOut();
}

} // namespace cadrel::app
