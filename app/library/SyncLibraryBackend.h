#pragma once

#include "app/library/LibraryBackend.h"

#include <QPointer>

namespace cadrel::core {
class AuthService;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

// The library window's backend over the application's sync engine (its client) and sign-in
// session. Service calls run as the client's own tasks.
class SyncLibraryBackend : public LibraryBackend {
    Q_OBJECT

public:
    SyncLibraryBackend(core::SyncCoordinator& sync, core::AuthService& auth, QObject* parent = nullptr);

    QCoro::Task<std::optional<QList<core::Prompt>>> collectionPrompts(qint64 collectionId) override;
    QCoro::Task<core::OnlineCreate::Result> createPrompt(core::LocalWrites& writes,
                                                         QJsonObject payload) override;
    // Stops the engine first, so no pull or drain writes into the store while or after it is
    // emptied; the store empties in one transaction or not at all. The session ends either way.
    QCoro::Task<> signOut() override;

private:
    QPointer<core::SyncCoordinator> m_sync;
    QPointer<core::AuthService> m_auth;
};

} // namespace cadrel::app
