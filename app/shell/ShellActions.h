#pragma once

#include <QString>
#include <QtGlobal>

namespace cadrel::core {
class APIClient;
class AuthService;
class SyncCoordinator;
} // namespace cadrel::core

namespace cadrel::app::ShellActions {

// Pulls the service's changes, then sends the outbox. Runs on after the caller returns; the sync
// engine lives as long as the process.
void syncNow(core::SyncCoordinator* sync);

// Ends the session without leaving this account's library behind: running sync work is abandoned
// first (so nothing writes into the store after it is emptied), then the store is emptied, then the
// session ends. A store that could not be emptied is still signed out of; the sync engine then
// refuses to pull or drain until the next user's sign-in has emptied it. Returns the store's error
// text, empty when it was emptied.
QString signOut(core::SyncCoordinator& sync, core::AuthService& auth);

// Puts the text on the clipboard unchanged and reports the copy to the service, ignoring failures.
void copyPromptText(core::APIClient* api, qint64 promptId, const QString& text);

} // namespace cadrel::app::ShellActions
