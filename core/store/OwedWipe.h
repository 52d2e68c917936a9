#pragma once

#include "core/store/LibraryStoreConfig.h"

#include <QString>
#include <QStringList>

#include <optional>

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
// A sign-out's record says so, until the sign-out is recorded otherwise or somebody signs in: a
// start finding it finishes the sign-out too, whatever instant of it the program was stopped at.
// Another account's sign-in writes an empty one. Once the emptying is done, a sign-out's record
// stays, saying only that, until the keyring no longer holds the signed-out token (signOutDone):
// where nothing beside the preferences could record the token's removal, it is what keeps a start
// after a kill from signing in with that token. A sign-in while it lasts adds its own token's
// fingerprint (never the token) to it, so that a start after a kill uses a kept token only when it
// is that sign-in's (signInsSinceSignOut).
namespace OwedWipe {

enum class For { emptying, signOut };

QString recordBeside(const QString& libraryFile);
// The second place: beside the library's folder.
QString fallbackOf(const QString& libraryFile);
bool owed(const QString& libraryFile);
// Whether a sign-out is recorded, its emptying owed or done, and nobody signed in since.
bool signOutOwed(const QString& libraryFile);
// Which kept token a program may use while any of these libraries' places records a sign-out the
// keyring may not have finished: none such recorded (nothing), or only a token whose SHA-256
// fingerprint (lowercase hex) is listed, one signed in since (an empty list: no token at all).
std::optional<QStringList> signInsSinceSignOut(const QStringList& libraryFiles);
// Writes the record (whole or not at all) in the first place that takes it; false when neither
// did (it is then owed in memory only, for this run). A sign-out's replaces an empty one.
bool record(const QString& libraryFile, For reason = For::emptying);
// Whether the record is held in memory only: no place on disk took it.
bool onlyInMemory(const QString& libraryFile);
// Writes a record held in memory only to the first place that takes it now; false while none does.
bool recordHeld(const QString& libraryFile);
// Somebody signs in with the token of `tokenFingerprint` (SHA-256, lowercase hex): an emptying
// owed stays owed as another account's, and a sign-out recorded whose token the keyring may still
// hold names this sign-in as the one whose token may be used. Done before the new token is kept.
void signInFollows(const QString& libraryFile, const QString& tokenFingerprint);
// The keyring no longer holds the signed-out token (removed, or replaced by a newer sign-in's): a
// sign-out's record whose emptying is done ends, and one still owing it ends with the emptying
// (as another account's emptying when somebody signed in since).
void signOutDone(const QString& libraryFile);
// The emptying is done: removes its record everywhere, but for a sign-out's (see above); false when
// an emptying's record is left.
bool settle(const QString& libraryFile);
// The same for a store's file (never owed for a store in memory); recording logs a failure.
bool owed(const LibraryStoreConfig& store);
bool signOutOwed(const LibraryStoreConfig& store);
bool record(const LibraryStoreConfig& store, For reason = For::emptying);
bool onlyInMemory(const LibraryStoreConfig& store);
void signInFollows(const LibraryStoreConfig& store, const QString& tokenFingerprint);
bool recordHeld(const LibraryStoreConfig& store);

} // namespace OwedWipe

} // namespace cadrel::core
