/*
 * Connects what the user does in the library window to the window's state, the local write path
 * and the service. Single and bulk prompt edits go through m_writes, and a false result ends up as
 * a toast through reportFailure. Deletions that need consent pass through confirmThen, so their
 * work may run much later, which is why such closures hold a QPointer to the controller and copies
 * of the prompts. The coroutines follow the same rule after a co_await: window state is reached
 * through a guard. Dialogs, file panels and other windows are std::function hooks filled from
 * outside and tested before use.
 */
#include "app/library/LibraryWindowController.h"

#include "app/common/AppNotifications.h"
#include "app/common/CoroutineGuard.h"
#include "app/common/LibraryIndex.h"
#include "app/common/NewPromptFiling.h"
#include "app/common/PromptCopier.h"
#include "app/common/QuickPanelKey.h"
#include "app/common/TrashedPromptTexts.h"
#include "app/library-model/LibrarySearch.h"
#include "app/library-model/LibraryWindowState.h"
#include "app/library/DroppedFiles.h"
#include "app/library/LibraryBackend.h"
#include "app/library/LibraryTexts.h"
#include "app/settings/AppSettings.h"
#include "core/store/LibraryStore.h"
#include "core/store/PromptPayload.h"
#include "core/store/StoreError.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/ServiceRecords.h"
#include "core/sync/SyncEngine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace cadrel::app {

// The services are held by reference and must outlive the controller, while m_state is a QObject
// child and is deleted with it. m_queries is declared before m_state, so it is already set when it
// is passed to the state's constructor; keep that member order.
LibraryWindowController::LibraryWindowController(const LibraryServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_store(services.store), m_sync(services.sync),
      m_writes(services.writes), m_backend(services.backend), m_queries(&services.index),
      m_state(new LibraryWindowState(m_queries, this)) {
    // The returned task is dropped on purpose: a QCoro task starts running at the call and carries
    // on after its handle is gone.
    connect(m_state, &LibraryWindowState::collectionSelected, this,
            [this](qint64 id) { loadCollectionPrompts(id); });
    AppNotifications::observe(this, [this](AppNotification n, const QVariantMap&) { notificationPosted(n); });
    if (services.filing)
        connect(services.filing, &NewPromptFiling::filed, this, &LibraryWindowController::promptFiled);
}

// Adds a newly filed prompt to a membership list that is already loaded. With no list yet nothing
// is stored, because a list holding just this prompt would count as loaded and
// loadCollectionPrompts would then skip the fetch of the other members.
void LibraryWindowController::promptFiled(qint64 collectionId, qint64 promptId) {
    // Members are fetched once per window: a prompt filed later joins the list already loaded.
    if (!m_state->hasCollectionMembers(collectionId))
        return;
    QList<qint64> members = m_state->promptIDsForCollection().value(collectionId);
    // Filing the same prompt twice must not list it twice: with members 3 and 5, filing 9 gives 3,
    // 5, 9, and filing 5 changes nothing.
    if (members.contains(promptId))
        return;
    members.append(promptId);
    m_state->setCollectionMembers(collectionId, members);
}

void LibraryWindowController::notificationPosted(AppNotification notification) {
    switch (notification) {
    case AppNotification::showKeyboardShortcuts:
        m_state->setShowing(LibrarySheet::shortcutsHelp, true);
        break;
    case AppNotification::quickPanelRequestNewPrompt:
        m_state->setCreatingNewPrompt(true);
        break;
    case AppNotification::quickPanelRequestNewFromAI:
        m_state->setShowing(LibrarySheet::createWithAI, true);
        break;
    case AppNotification::openPlaygroundPane:
        m_state->openPlayground();
        break;
    // Listed by name instead of under a default, so a compiler that checks switches over enums can
    // point out a newly added notification that has no case here.
    case AppNotification::quickPanelDidShow:
    case AppNotification::quickPanelDidEnterFillMode:
    case AppNotification::loadPromptIntoPlayground:
        break;
    }
}

void LibraryWindowController::openInNewWindow(const core::CachedPromptPtr& prompt) {
    if (openPromptWindow)
        openPromptWindow(prompt->id());
}

void LibraryWindowController::runInPlayground(const core::CachedPromptPtr& prompt) {
    // The Playground loads live prompts only: switching to it would show an empty Playground.
    if (prompt->isSoftDeleted()) {
        m_state->setImportToast(TrashedPromptTexts::notInPlayground(prompt->title()));
        return;
    }
    // The prompt is announced before the section is opened. The second post comes back to
    // notificationPosted, which calls openPlayground; the first one is ignored there.
    AppNotifications::postLoadPromptIntoPlayground(prompt->id());
    AppNotifications::post(AppNotification::openPlaygroundPane);
}

LibraryWindowController::~LibraryWindowController() = default;

// Takes the result of a write that has just returned. lastError is read here, so call this before
// another write goes through m_writes.
void LibraryWindowController::reportFailure(bool stored) {
    // The list shows the stored value again, so without a word the click would seem ignored.
    if (!stored)
        m_state->setImportToast(m_writes.lastError());
}

void LibraryWindowController::toggleFavorite(const core::CachedPromptPtr& prompt) {
    reportFailure(m_writes.toggleFavorite(prompt));
}

void LibraryWindowController::togglePin(const core::CachedPromptPtr& prompt) {
    reportFailure(m_writes.togglePin(prompt));
}

void LibraryWindowController::toggleArchive(const core::CachedPromptPtr& prompt) {
    reportFailure(m_writes.toggleArchive(prompt));
}

// The action may run before this returns, some time later, or not at all. Callers must therefore
// capture by value what it needs and do nothing after the call that assumes it has run.
void LibraryWindowController::confirmThen(bool ask, const LibraryTexts::DeleteQuestion& question,
                                          std::function<void()> action) {
    if (!ask) {
        action();
        return;
    }
    if (askToConfirm)
        askToConfirm(question, std::move(action));
}

void LibraryWindowController::moveToTrash(const core::CachedPromptPtr& prompt) {
    // The menu bar's item (and its key) stays offered in Recently Deleted, where it has nothing to do.
    if (prompt->isSoftDeleted()) {
        m_state->setImportToast(TrashedPromptTexts::alreadyTrashed(prompt->title()));
        return;
    }
    // The question may still be open when the controller is destroyed, so the closure checks self
    // first. It also copies the prompt pointer, since the parameter is a reference that may not
    // last until the answer.
    const QPointer<LibraryWindowController> self(this);
    confirmThen(m_services.settings.confirmBeforeDelete(), LibraryTexts::trashQuestion({prompt}),
                [self, prompt] {
                    if (self)
                        self->reportFailure(self->m_writes.moveToTrash(prompt));
                });
}

void LibraryWindowController::restore(const core::CachedPromptPtr& prompt) {
    reportFailure(m_writes.restore(prompt));
}

void LibraryWindowController::deletePermanently(const core::CachedPromptPtr& prompt) {
    const QPointer<LibraryWindowController> self(this);
    // Passing true bypasses the confirmBeforeDelete setting that moveToTrash follows.
    confirmThen(true, LibraryTexts::permanentDeleteQuestion(*prompt), [self, prompt] {
        if (self)
            self->reportFailure(self->m_writes.deletePermanently(prompt));
    });
}

std::optional<QJsonObject> LibraryWindowController::duplicatePayload(const core::CachedPrompt& prompt) {
    const std::optional<core::Prompt> record = prompt.toAPIPrompt();
    if (!record)
        return std::nullopt;
    // Starts from the full record and overrides two fields: "Weekly report" becomes "Weekly report
    // (copy)", and copying that one again appends a second suffix. The draft flag is taken from
    // the cached prompt.
    QJsonObject payload = record->fullPayload(
        {{"title", prompt.title() + QStringLiteral(" (copy)")}, {"isDraft", prompt.isDraft()}});
    // The id is the original's. The copy gets its own, which duplicate reads from the record in
    // the result.
    payload.remove(QStringLiteral("id"));
    return payload;
}

void LibraryWindowController::copyPrompt(const core::CachedPromptPtr& prompt) {
    const qint64 id = prompt->id();
    m_services.copier.copy(prompt);
    m_state->markCopied(id);
    // Using m_state as the timer's context drops the callback if the state is destroyed first. The
    // id tells the state whose marker has expired: with A copied at 0 ms and B at 1000 ms, the
    // timer at 1500 ms names A, so B keeps its marker until 2500 ms.
    QTimer::singleShot(copiedMarkerMs, m_state, [state = m_state, id] { state->resetCopiedMarker(id); });
}

// Takes the prompt by value because a coroutine's reference parameter could dangle once it has
// suspended.
QCoro::Task<> LibraryWindowController::duplicate(core::CachedPromptPtr prompt) {
    const std::optional<QJsonObject> payload = duplicatePayload(*prompt);
    QPointer<LibraryBackend> backend = &m_backend;
    if (!payload) {
        // A copy with the empty text in place of a body that cannot be read would be no copy.
        if (!prompt->promptTextReadable())
            m_state->setImportToast(core::PromptPayload::unreadableText(*prompt));
        co_return;
    }
    // The guard is made before the await, while the controller certainly exists. After the await,
    // members are reached through self alone.
    const CoroutineGuard<LibraryWindowController> self(this);
    const core::OnlineCreate::Result result = co_await backend->createPrompt(m_writes, *payload);
    if (!self)
        co_return;
    if (result.kind == core::OnlineCreate::Result::Kind::created) {
        // Must come before the visibility check below, which asks whether the prompt selected here
        // can be seen in the current list.
        self->m_state->promptMade(result.record->id);
        // A copy made in a collection it does not belong to is selected where the list cannot show
        // it: without a word the detail would just empty.
        if (!self->m_state->selectedVisiblePrompt())
            self->m_state->setImportToast(LibraryTexts::copyElsewhere(result.record->title));
    } else if (result.saved())
        self->m_state->setImportToast(result.message);
}

void LibraryWindowController::bulkToggleArchived() {
    const QList<core::CachedPromptPtr> selected = m_state->bulkSelectedPrompts();
    // One target for the whole selection, not a flip per prompt: with two of three archived the
    // answer is true and all three end up archived; only a fully archived selection is unarchived.
    const bool archived = !LibraryTexts::bulkAllArchived(selected);
    // The results of the single writes are not looked at; the batch gives one result, so a failure
    // shows one toast however many prompts are selected.
    reportFailure(m_writes.batch([&] {
        for (const core::CachedPromptPtr& prompt : selected)
            m_writes.setArchived(prompt, archived);
    }));
}

bool LibraryWindowController::bulkAddTag() {
    const QString tag = LibrarySearch::trimmedHorizontal(m_state->bulkTagDraft());
    if (tag.isEmpty())
        return false;
    const QList<core::CachedPromptPtr> selected = m_state->bulkSelectedPrompts();
    // The tag and the selection are already held in locals, so clearing the draft and closing the
    // popover cannot affect the writes below.
    m_state->setBulkTagDraft(QString());
    m_state->setShowingBulkTagPopover(false);
    reportFailure(m_writes.batch([&] {
        for (const core::CachedPromptPtr& prompt : selected)
            m_writes.addTag(prompt, tag);
    }));
    // True means the tag was accepted, not that it was stored; a failed batch is reported by the
    // toast.
    return true;
}

void LibraryWindowController::bulkMoveToTrash() {
    // Taken before the question is asked, so the prompts trashed are the ones the question was
    // about, even if the selection changes meanwhile.
    const QList<core::CachedPromptPtr> selected = m_state->bulkSelectedPrompts();
    if (selected.isEmpty())
        return;
    const QPointer<LibraryWindowController> self(this);
    confirmThen(m_services.settings.confirmBeforeDelete(), LibraryTexts::trashQuestion(selected),
                [self, selected] {
                    if (!self)
                        return;
                    self->m_state->setBulkSelection({});
                    // Read once so that the whole batch carries the same trash time.
                    const QString at = core::LocalWrites::trashTime();
                    core::LocalWrites& writes = self->m_writes;
                    self->reportFailure(writes.batch([&] {
                        for (const core::CachedPromptPtr& prompt : selected)
                            writes.moveToTrash(prompt, at);
                    }));
                });
}

QCoro::Task<> LibraryWindowController::loadCollectionPrompts(qint64 collectionId) {
    if (m_state->hasCollectionMembers(collectionId))
        co_return;
    const CoroutineGuard<LibraryWindowController> self(this);
    // The store and the writer are taken as locals before the await, because the caching step at
    // the end runs even when the window has closed and must not go through this.
    core::LibraryStore& store = m_store;
    // The members are stored only while the account that asked for them is still the one here.
    const core::BackgroundWriter writer = m_writes.backgroundWriter();
    const std::optional<QList<core::Prompt>> prompts = co_await m_backend.collectionPrompts(collectionId);
    // A failed fetch leaves the collection without a member list, so selecting it again starts a
    // new fetch.
    if (!prompts || writer.ended())
        co_return;
    // Only the window's own map depends on the window being there; the prompts are cached below in
    // either case.
    if (self) {
        QList<qint64> ids;
        ids.reserve(prompts->size());
        for (const core::Prompt& p : *prompts)
            ids.append(p.id);
        self->m_state->setCollectionMembers(collectionId, ids);
    }
    // A member the user's owed changes hold, or whose change was answered while the list was out
    // (the copy may predate that answer), keeps the library's version; the feed brings the
    // service's. A store that fails leaves the members in the map, listed once a pull caches them.
    writer.record([&] {
        const core::ServiceRecords service(store, writer);
        for (const core::Prompt& p : *prompts)
            service.storePrompt(p);
    });
}

LibraryEmptyState LibraryWindowController::emptyState() {
    const bool pulling = m_sync.isPulling();
    // The test is for a null string, so an empty but non-null one would still be passed on as an
    // error.
    const std::optional<QString> error =
        m_sync.lastError().isNull() ? std::nullopt : std::optional<QString>(m_sync.lastError());
    LibraryEmptyState s =
        LibraryEmptyState::choose(m_state->searchQuery(), m_state->listFilters(), pulling, error,
                                  !m_queries->allPrompts().isEmpty(), m_state->selectedScope());
    if (m_services.quickPanelKey)
        s.quickPanelKey = m_services.quickPanelKey->text();
    // The callbacks may be kept by whoever shows the placeholder, so they hold guarded pointers
    // and do nothing once the target is gone.
    QPointer<LibraryWindowState> state = m_state;
    QPointer<core::SyncEngine> sync = &m_sync;
    s.onCreate = [state] {
        if (state)
            state->setCreatingNewPrompt(true);
    };
    // self is tested before importWithPanel is read, since that member is reached through the raw
    // this.
    s.onImport = [this, self = QPointer<LibraryWindowController>(this)] {
        if (self && importWithPanel)
            importWithPanel();
    };
    s.onTemplates = [state] {
        if (state)
            state->setShowing(LibrarySheet::templatesForCreate, true);
    };
    // As the toolbar's and the menu's "New from AI": Create with AI.
    s.onGenerate = [state] {
        if (state)
            state->setShowing(LibrarySheet::createWithAI, true);
    };
    s.onReset = [state] {
        if (state)
            state->clearFiltersAndSearch();
    };
    s.onRetry = [sync] {
        if (sync)
            sync->requestPull();
    };
    // Copies the message as it is now, so the clipboard gets the text that was shown even if the
    // sync error changes later.
    s.onCopyDiagnostics = [text = s.message] { QGuiApplication::clipboard()->setText(text); };
    return s;
}

int LibraryWindowController::importDropped(const QList<QUrl>& urls) {
    // Dropping two local files and a web link makes one importFiles call with two entries and
    // returns 2; with no local file the hook is not called and the result is 0.
    const QList<QUrl> files = DroppedFiles::localFiles(urls);
    if (importFiles && !files.isEmpty())
        importFiles(files);
    return int(files.size());
}

QCoro::Task<> LibraryWindowController::signOut() {
    co_await m_backend.signOut();
}

void LibraryWindowController::requestSignOut() {
    // beforeLeaving may hold on to this closure while it waits for the user's answer, hence the
    // guarded pointer.
    const auto go = [self = QPointer<LibraryWindowController>(this)] {
        if (self)
            self->signOut();
    };
    if (beforeLeaving)
        beforeLeaving(go);
    else
        go();
}

} // namespace cadrel::app
