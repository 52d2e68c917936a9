#include "app/shell/ShellActions.h"

#include "core/api/APIClient.h"
#include "core/api/AuthService.h"
#include "core/sync/SyncCoordinator.h"

#include <QClipboard>
#include <QGuiApplication>

namespace cadrel::app::ShellActions {

void syncNow(core::SyncCoordinator* sync) {
    auto run = [](core::SyncCoordinator* sync) -> QCoro::Task<> {
        co_await sync->pullDeltas();
        co_await sync->drainQueue();
    };
    run(sync);
}

QString signOut(core::SyncCoordinator& sync, core::AuthService& auth) {
    QString error;
    if (sync.resetForSignOut(&error))
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("The local library could not be emptied.");
    auth.logout();
    return error;
}

void copyPromptText(core::APIClient* api, qint64 promptId, const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    if (api)
        api->trackCopy(promptId);
}

} // namespace cadrel::app::ShellActions
