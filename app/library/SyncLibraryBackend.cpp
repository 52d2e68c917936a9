#include "app/library/SyncLibraryBackend.h"

#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/sync/SyncCoordinator.h"

#include <exception>

namespace cadrel::app {

SyncLibraryBackend::SyncLibraryBackend(core::SyncCoordinator* sync, core::AuthService* auth, QObject* parent)
    : LibraryBackend(parent), m_sync(sync), m_auth(auth) {
    if (sync) {
        connect(sync, &core::SyncCoordinator::isPullingChanged, this, &LibraryBackend::syncStateChanged);
        connect(sync, &core::SyncCoordinator::lastErrorChanged, this, &LibraryBackend::syncStateChanged);
        connect(sync, &core::SyncCoordinator::isDrainingChanged, this, &SyncLibraryBackend::drainingChanged);
    }
}

bool SyncLibraryBackend::isPulling() const {
    return m_sync && m_sync->isPulling();
}

std::optional<QString> SyncLibraryBackend::lastError() const {
    if (!m_sync || m_sync->lastError().isNull())
        return std::nullopt;
    return m_sync->lastError();
}

void SyncLibraryBackend::requestPull() {
    if (m_sync && !m_signedOut)
        m_sync->pullDeltas();
}

void SyncLibraryBackend::requestDrain() {
    if (!m_sync || m_signedOut)
        return;
    // A running drain only sends what was pending when it started; an operation queued now would
    // wait for some later write. Drain once more when the running one ends.
    if (m_sync->isDraining()) {
        m_drainAgain = true;
        return;
    }
    m_sync->drainQueue();
}

void SyncLibraryBackend::drainingChanged(bool draining) {
    if (draining || !m_drainAgain || !m_sync || m_signedOut)
        return;
    m_drainAgain = false;
    m_sync->drainQueue();
}

void SyncLibraryBackend::trackCopy(qint64 promptId) {
    if (m_sync && m_sync->api())
        m_sync->api()->trackCopy(promptId);
}

QCoro::Task<std::optional<QList<core::Prompt>>> SyncLibraryBackend::collectionPrompts(qint64 collectionId) {
    QPointer<core::SyncCoordinator> sync = m_sync;
    if (!sync || !sync->api())
        co_return std::nullopt;
    try {
        co_return co_await sync->api()->getCollectionPrompts(collectionId);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<core::Prompt>> SyncLibraryBackend::createPrompt(QJsonObject payload) {
    QPointer<core::SyncCoordinator> sync = m_sync;
    if (!sync || !sync->api())
        co_return std::nullopt;
    try {
        co_return co_await sync->api()->createPrompt(std::move(payload));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> SyncLibraryBackend::signOut() {
    // Nothing of this window starts syncing again, not even the drain the engine's stop ends.
    m_signedOut = true;
    m_drainAgain = false;
    if (m_sync) {
        QString error;
        if (!m_sync->resetForSignOut(&error))
            qWarning("Library: emptying the local library at sign-out failed: %s", qPrintable(error));
    }
    if (m_auth)
        m_auth->logout();
    co_return;
}

} // namespace cadrel::app
