#include "core/sync/SignOut.h"

#include "core/api/AuthService.h"
#include "core/sync/SyncCoordinator.h"

namespace cadrel::core {

QString SignOut::run(SyncCoordinator& sync, AuthService& auth) {
    QString error;
    if (sync.resetForSignOut(&error))
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("The local library could not be emptied.");
    auth.logout();
    return error;
}

} // namespace cadrel::core
