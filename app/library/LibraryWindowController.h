#pragma once

#include "app/library/LibraryBackend.h"
#include "app/library/LibraryEmptyState.h"
#include "app/library/LibraryServices.h"
#include "app/library/LibraryTexts.h"
#include "core/store/CachedPrompt.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>

namespace cadrel::core {
class LibraryStore;
class LocalWrites;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

enum class AppNotification;

class LibraryIndex;
class LibraryWindowState;

// The library window's behaviour without its widgets: copying, the single and bulk prompt actions,
// collection membership loads, duplicate, the empty-state choice and sign-out. Work that awaits
// the service re-checks that the window still exists before touching its state; store and outbox
// steps complete either way.
class LibraryWindowController : public QObject {
    Q_OBJECT

public:
    explicit LibraryWindowController(const LibraryServices& services, QObject* parent = nullptr);
    ~LibraryWindowController() override;

    LibraryWindowState& state() { return *m_state; }
    LibraryIndex& queries() { return m_services.index; }
    const LibraryServices& services() const { return m_services; }
    LibraryBackend& backend() const { return m_services.backend; }
    core::LibraryStore* store() const { return &m_services.store; }
    core::SyncEngine& sync() const { return m_services.sync; }
    core::LocalWrites& writes() const { return m_services.writes; }

    // Pasteboard, copied marker (cleared 1.5 s later unless a newer copy took it), last use,
    // copy tracking.
    void copyPrompt(const core::CachedPromptPtr& prompt);
    void toggleFavorite(const core::CachedPromptPtr& prompt);
    void togglePin(const core::CachedPromptPtr& prompt);
    void toggleArchive(const core::CachedPromptPtr& prompt);
    // Asks first while "Confirm before deleting prompts" is on.
    void moveToTrash(const core::CachedPromptPtr& prompt);
    void restore(const core::CachedPromptPtr& prompt);
    // Always asks first: nothing brings the prompt back.
    void deletePermanently(const core::CachedPromptPtr& prompt);
    // Creates the copy on the service, caches it and selects it.
    QCoro::Task<> duplicate(core::CachedPromptPtr prompt);
    // The body of the service request that creates a copy of the prompt; absent when the cached
    // prompt does not convert to a service record.
    static std::optional<QJsonObject> duplicatePayload(const core::CachedPrompt& prompt);

    // The bulk bar's actions on the visible selected prompts.
    void bulkToggleArchived();
    // Returns false (and changes nothing) when the trimmed tag draft is empty.
    bool bulkAddTag();
    // Asks first, as moveToTrash does; a cancelled question keeps the selection.
    void bulkMoveToTrash();

    // Puts the question to the user and runs `confirmed` only if they agree (the window fills it
    // with a dialog). Unset, nothing that needs asking is done.
    std::function<void(const LibraryTexts::DeleteQuestion&, std::function<void()> confirmed)> askToConfirm;

    // Fetches a collection's members once per window and caches the prompts.
    QCoro::Task<> loadCollectionPrompts(qint64 collectionId);

    // The placeholder for an empty list, with its callbacks bound to this window.
    LibraryEmptyState emptyState();
    // Dropped items: local files only are handed to importFiles as one import; returns how many were.
    int importDropped(const QList<QUrl>& urls);

    QCoro::Task<> signOut();
    // Sign-out as the user asks for it: the window may first ask whether to throw away a form's
    // typed text (beforeLeaving), and signs out only once nothing is kept.
    void requestSignOut();
    // Runs `go` at once, or once the user chose to discard what the window holds typed. Unset, runs
    // it at once.
    std::function<void(std::function<void()> go)> beforeLeaving;

    // Opens the prompt's detail window; does nothing without openPromptWindow.
    void openInNewWindow(const core::CachedPromptPtr& prompt);
    std::function<void(qint64)> openPromptWindow;

    // Hands the prompt to the Playground, then shows the Playground section.
    void runInPlayground(const core::CachedPromptPtr& prompt);

    // Library import and export (filled by the window from LibraryServices::transfer); unset does
    // nothing.
    std::function<void(const QList<QUrl>&)> importFiles;
    std::function<void()> importWithPanel;
    std::function<void()> exportLibrary;

    static constexpr int copiedMarkerMs = 1500;

private:
    // Tells the user why a change the write path refused was not saved (the window's toast).
    void reportFailure(bool stored);
    // Runs `action` at once, or once the user agrees when `ask` is true.
    void confirmThen(bool ask, const LibraryTexts::DeleteQuestion& question, std::function<void()> action);
    void notificationPosted(AppNotification notification);
    void promptFiled(qint64 collectionId, qint64 promptId);

    LibraryServices m_services;
    core::LibraryStore& m_store;
    core::SyncEngine& m_sync;
    core::LocalWrites& m_writes;
    LibraryBackend& m_backend;
    LibraryIndex* m_queries;
    LibraryWindowState* m_state;
};

} // namespace cadrel::app
