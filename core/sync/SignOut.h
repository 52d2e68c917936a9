#pragma once

#include <QString>

namespace cadrel::core {

class AuthService;
class LibraryStore;
class SyncCoordinator;

// Ends the session without leaving this account's library behind.
class SignOut {
public:
    // The sign-out is recorded first (the library's emptying owed as a sign-out's beside its file,
    // the token dropped and its removal owed on disk), so a kill at any later moment ends signed out
    // with the library emptied by the next start: one that finds the emptying owed as a sign-out's
    // drops the kept token before it reads it. Running sync work is then abandoned (so nothing writes
    // into the store after it is emptied), the store's emptying starts (from then on the store
    // reads as empty; the rows are deleted and the file erased on a thread of its own, so a large
    // library does not hold the window), and the session ends. An emptying that fails (another
    // program holding the file, a full disk) stays owed and is finished as soon as it can be
    // (StoreEraseRetry, which says so), and the sync engine empties the store before the next
    // user's sign-in uses it. Returns the store's error text when the emptying could not even
    // start, empty otherwise.
    static QString run(SyncCoordinator& sync, AuthService& auth);
    // How many of the changes made here a sign-out would throw away: those still owed to the
    // service (waiting, or sent without an answer yet) and those waiting on the user's choice in a
    // conflict. A store that cannot be read counts none.
    static int unsentChanges(LibraryStore& store);
};

} // namespace cadrel::core
