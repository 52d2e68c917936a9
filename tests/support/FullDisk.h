#pragma once

namespace cadrel::test {

// A full disk (or a stalled one) under every SQLite file the process opens once it is installed: while full, each
// write to such a file (a library, its log, the rebuild's scratch file) fails as a write to a disk
// with no space left does (SQLITE_FULL, "database or disk is full"); reads go on. It is the
// process's default file layer from install() on, so the application's own connections opened
// afterwards go through it; connections opened before keep theirs.
namespace FullDisk {

void install();
void setFull(bool full);
// While stalled, every sync of such a file waits until the disk goes on again (a disk far slower
// than the program): the work that syncs is held right there, on whatever thread runs it.
void setStalled(bool stalled);
bool stalled();
// How many syncs wait on the stalled disk now.
int syncsHeld();

} // namespace FullDisk

} // namespace cadrel::test
