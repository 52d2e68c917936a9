#pragma once

#include "core/store/LibraryStoreConfig.h"

#include <QString>

namespace cadrel::core {

// A record that a library is to be emptied for another person (a sign-out, another account):
// written before the emptying starts and removed once the emptying has committed, when the emptied
// store records the erase still owed itself (KVMetadataKey::eraseOwed). An emptying that fails,
// waits on another program or is killed thus stays owed: a start finding the record empties the
// library before anything reads it. It holds nothing of the account.
//
// The record goes beside the library file; where that folder takes no new file (read-only, full,
// out of room for files), beside the folder instead, and it is kept in memory for this run in any
// case: every reader looks at all three, so a record that could not be made in one place still
// owes the emptying.
//
// A sign-out's record says so (its only content), until the sign-out is recorded otherwise or
// somebody signs in: a start finding it finishes the sign-out too, whatever instant of it the
// program was stopped at. Another account's sign-in writes an empty one. Once the emptying is done,
// a sign-out's record stays, saying only that, until the keyring no longer holds the signed-out
// token (signOutDone) or somebody signs in: where nothing beside the preferences could record the token's removal, it
// is what keeps a start after a kill from signing in with that token.
namespace OwedWipe {

enum class For { emptying, signOut };

QString recordBeside(const QString& libraryFile);
// The second place: beside the library's folder.
QString fallbackOf(const QString& libraryFile);
bool owed(const QString& libraryFile);
// Whether a sign-out is recorded, its emptying owed or done (see above).
bool signOutOwed(const QString& libraryFile);
// Writes the record (whole or not at all) in the first place that takes it; false when neither
// did (it is then owed in memory only, for this run). A sign-out's replaces an empty one.
bool record(const QString& libraryFile, For reason = For::emptying);
// Whether the record is held in memory only: no place on disk took it.
bool onlyInMemory(const QString& libraryFile);
// Writes a record held in memory only to the first place that takes it now; false while none does.
bool recordHeld(const QString& libraryFile);
// Somebody signs in: a sign-out recorded is over, and an emptying owed stays owed as another
// account's. Done before the new sign-in is kept.
void signInFollows(const QString& libraryFile);
// The keyring no longer holds the signed-out token (removed, or replaced by a newer sign-in's): a
// sign-out's record whose emptying is done ends, and one still owing it ends with the emptying.
void signOutDone(const QString& libraryFile);
// The emptying is done: removes its record everywhere, but for a sign-out's (see above); false when
// an emptying's record is left.
bool settle(const QString& libraryFile);
// The same for a store's file (never owed for a store in memory); recording logs a failure.
bool owed(const LibraryStoreConfig& store);
bool signOutOwed(const LibraryStoreConfig& store);
bool record(const LibraryStoreConfig& store, For reason = For::emptying);
bool onlyInMemory(const LibraryStoreConfig& store);
void signInFollows(const LibraryStoreConfig& store);
bool recordHeld(const LibraryStoreConfig& store);

} // namespace OwedWipe

} // namespace cadrel::core
