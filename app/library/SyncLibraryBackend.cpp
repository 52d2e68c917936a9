/*
 * Carries out the library's service calls through the sync engine's client, and its sign-out
 * through the engine and the session together. Both are held as guarded pointers, so a call made
 * after either is gone ends quietly.
 */
#include "app/library/SyncLibraryBackend.h"

#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/sync/SignOut.h"
#include "core/sync/SyncCoordinator.h"

#include <exception>

namespace cadrel::app {

SyncLibraryBackend::SyncLibraryBackend(core::SyncCoordinator& sync, core::AuthService& auth, QObject* parent)
    : LibraryBackend(parent), m_sync(&sync), m_auth(&auth) {}

QCoro::Task<std::optional<QList<core::Prompt>>> SyncLibraryBackend::collectionPrompts(qint64 collectionId) {
    QPointer<core::SyncCoordinator> sync = m_sync;
    // No value means the fetch could not be made or failed; an empty list is a real answer.
    if (!sync || !sync->api())
        co_return std::nullopt;
    try {
        co_return co_await sync->api()->getCollectionPrompts(collectionId);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<core::OnlineCreate::Result> SyncLibraryBackend::createPrompt(core::LocalWrites& writes,
                                                                         QJsonObject payload) {
    QPointer<core::SyncCoordinator> sync = m_sync;
    if (!sync || !sync->api())
        co_return core::OnlineCreate::Result{};
    // Exceptions pass on to the awaiting caller here, and `writes` is held by reference, so it
    // must outlive the task.
    co_return co_await core::OnlineCreate::run(*sync->api(), writes, std::move(payload));
}

QCoro::Task<> SyncLibraryBackend::signOut() {
    if (m_sync && m_auth) {
        const QString error = core::SignOut::run(*m_sync, *m_auth);
        if (!error.isEmpty())
            qWarning("Library: emptying the local library at sign-out failed: %s", qPrintable(error));
    }
    // A failure is only logged; the task completes regardless.
    co_return;
}

} // namespace cadrel::app
