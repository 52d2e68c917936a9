#pragma once

#include "app/library/LibraryBackend.h"

#include <QPointer>

namespace cadrel::core {
class AuthService;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

// The library window's backend over the application's sync engine (its store and client) and
// sign-in session. Pulls, drains and copy reports run as the engine's and client's own tasks.
class SyncLibraryBackend : public LibraryBackend {
    Q_OBJECT

public:
    SyncLibraryBackend(core::SyncCoordinator* sync, core::AuthService* auth, QObject* parent = nullptr);

    bool isPulling() const override;
    std::optional<QString> lastError() const override;
    void requestPull() override;
    void requestDrain() override;
    void trackCopy(qint64 promptId) override;
    QCoro::Task<std::optional<QList<core::Prompt>>> collectionPrompts(qint64 collectionId) override;
    QCoro::Task<std::optional<core::Prompt>> createPrompt(QJsonObject payload) override;
    // Stops the engine first, so no pull or drain writes into the store while or after it is
    // emptied; the store empties in one transaction or not at all. The session ends either way.
    QCoro::Task<> signOut() override;

private:
    void drainingChanged(bool draining);

    QPointer<core::SyncCoordinator> m_sync;
    QPointer<core::AuthService> m_auth;
    bool m_drainAgain = false;
    bool m_signedOut = false;
};

} // namespace cadrel::app
