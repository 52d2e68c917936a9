#pragma once

#include <QString>

namespace cadrel::test {

// Plants a full disk under a store: every connection the process has open on the file may use no
// page beyond those the file has now, so the next write that needs room fails with SQLite's
// SQLITE_FULL ("database or disk is full"), exactly as when the disk has no space left. A write
// that fits into the pages already there still succeeds: make the failing write a large one.
// Returns whether a connection was found (a test failure otherwise).
bool leaveNoRoom(const QString& storePath);
// Lifts the limit again, as when space has been freed.
bool giveRoomBack(const QString& storePath);

} // namespace cadrel::test
