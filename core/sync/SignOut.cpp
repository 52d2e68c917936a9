#include "core/sync/SignOut.h"

#include "core/api/AuthService.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/sync/SyncCoordinator.h"

namespace cadrel::core {

QString SignOut::run(SyncCoordinator& sync, AuthService& auth) {
    // Owed before the token is dropped, as a sign-out's: a kill right after that must not leave the
    // library behind, and the start that finds it finishes the sign-out the kill cut short.
    if (LibraryStore* store = sync.store())
        OwedWipe::record(store->config(), OwedWipe::For::signOut);
    auth.recordSignOut();
    QString error;
    if (sync.startResetForSignOut(&error))
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("The local library could not be emptied.");
    auth.logout();
    return error;
}

int SignOut::unsentChanges(LibraryStore& store) {
    int count = 0;
    try {
        for (const WriteOpPtr& op : store.allWriteOps()) {
            const WriteOpStatus status = op->status();
            count += status == WriteOpStatus::pending || status == WriteOpStatus::inFlight ||
                             status == WriteOpStatus::conflict
                         ? 1
                         : 0;
        }
    } catch (...) {
        return 0;
    }
    return count;
}

} // namespace cadrel::core
