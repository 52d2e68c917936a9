/*
 * Claims the local store for the signed-in user and then pulls changes in the background, giving
 * out cached prompts only once the claim has succeeded. A failed claim ends in an error text and
 * no pull.
 */
#include "app/shell/LibraryPlaceholderModel.h"

#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/sync/SyncCoordinator.h"

namespace cadrel::app {

LibraryPlaceholderModel::LibraryPlaceholderModel(core::AuthService* auth, core::SyncCoordinator* sync,
                                                 QObject* parent)
    : QObject(parent), m_auth(auth), m_sync(sync), m_store(sync->store()) {
    connect(m_store, &core::LibraryStore::changed, this, [this] {
        if (m_ready)
            emit changed();
    });
}

void LibraryPlaceholderModel::start() {
    if (!m_auth || !m_sync)
        return;
    const auto user = m_auth->currentUser();
    QString error;
    if (!user) {
        m_errorText = QStringLiteral("Your account could not be loaded.");
    } else if (!m_sync->prepareForUser(user->id, &error)) {
        m_errorText = error.isEmpty() ? QStringLiteral("The local library could not be prepared.") : error;
    } else {
        m_ready = true;
        m_errorText.clear();
    }
    // Sent before the pull, so prompts already cached, or the error, can show without waiting for
    // it.
    emit changed();
    if (!m_ready)
        return;
    // Both pointers are parameters because a coroutine copies those into its frame; captures would
    // die with this lambda when start() returns.
    auto pull = [](QPointer<LibraryPlaceholderModel> self,
                   QPointer<core::SyncCoordinator> sync) -> QCoro::Task<> {
        co_await sync->pullDeltas();
        if (!self || !sync)
            co_return;
        self->m_errorText = sync->lastError();
        emit self->changed();
    };
    pull(this, m_sync);
}

QList<core::CachedPromptPtr> LibraryPlaceholderModel::prompts() const {
    return m_ready ? m_store->allPrompts() : QList<core::CachedPromptPtr>();
}

} // namespace cadrel::app
