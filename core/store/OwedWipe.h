#pragma once

#include "core/store/LibraryStoreConfig.h"

#include <QString>

namespace cadrel::core {

// A record beside a library file that the library is to be emptied for another person (a sign-out,
// another account): written before the emptying starts and removed once the emptying has committed,
// when the emptied store records the erase still owed itself (KVMetadataKey::eraseOwed). An
// emptying that fails, waits on another program or is killed thus stays owed: a start finding the
// record empties the library before anything reads it. It holds nothing of the account.
namespace OwedWipe {

QString recordBeside(const QString& libraryFile);
bool owed(const QString& libraryFile);
// Writes the record (whole or not at all); false when it could not be written.
bool record(const QString& libraryFile);
// Removes the record; false when one is left.
bool settle(const QString& libraryFile);
// The same for a store's file (never owed in memory); recording logs a failure.
bool owed(const LibraryStoreConfig& store);
bool record(const LibraryStoreConfig& store);

} // namespace OwedWipe

} // namespace cadrel::core
