#pragma once

namespace cadrel::test {

// A full disk under every SQLite file the process opens once it is installed: while full, each
// write to such a file (a library, its log, the rebuild's scratch file) fails as a write to a disk
// with no space left does (SQLITE_FULL, "database or disk is full"); reads go on. It is the
// process's default file layer from install() on, so the application's own connections opened
// afterwards go through it; connections opened before keep theirs.
namespace FullDisk {

void install();
void setFull(bool full);
// While stalled, each write to such a file waits until the disk goes on, as on a disk that takes
// seconds over each write; reads go on.
void setStalled(bool stalled);

} // namespace FullDisk

} // namespace cadrel::test
