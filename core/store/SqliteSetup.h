#pragma once

namespace cadrel::core::SqliteSetup {

// SQLite counts its memory under one process-wide lock on every allocation, so the threads that
// read the rows at start wait on each other. Nothing here reads those counts. It can only be set
// before SQLite starts, so every connection the program opens calls this first; later calls
// change nothing.
void keepNoMemoryStatistics();

} // namespace cadrel::core::SqliteSetup
