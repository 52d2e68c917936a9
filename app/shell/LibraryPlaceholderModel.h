#pragma once

#include "core/store/CachedPrompt.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace cadrel::core {
class AuthService;
class LibraryStore;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app {

// The library placeholder's state until the library window exists: it makes sure the store holds
// the signed-in user's data (and nobody else's), pulls, and lists the cached live prompts.
class LibraryPlaceholderModel : public QObject {
    Q_OBJECT
public:
    LibraryPlaceholderModel(core::AuthService* auth, core::SyncCoordinator* sync, QObject* parent = nullptr);

    // Claims the store for the signed-in user, then pulls. Safe to call again.
    void start();

    // Empty until the store is known to hold this user's data only.
    QList<core::CachedPromptPtr> prompts() const;
    bool isReady() const { return m_ready; }
    QString errorText() const { return m_errorText; }

signals:
    void changed();

private:
    QPointer<core::AuthService> m_auth;
    QPointer<core::SyncCoordinator> m_sync;
    core::LibraryStore* m_store;
    bool m_ready = false;
    QString m_errorText;
};

} // namespace cadrel::app
