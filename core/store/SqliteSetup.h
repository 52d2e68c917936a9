#pragma once

class QSqlDatabase;
struct sqlite3;

namespace cadrel::core::SqliteSetup {

// SQLite counts its memory under one process-wide lock on every allocation, so the threads that
// read the rows at start wait on each other. Nothing here reads those counts. It can only be set
// before SQLite starts, so every connection the program opens calls this first; later calls
// change nothing.
void keepNoMemoryStatistics();

// The SQLite connection under a Qt one, for what Qt's driver does not offer; null when the
// connection is not SQLite's or not open.
sqlite3* handleOf(const QSqlDatabase& db);

} // namespace cadrel::core::SqliteSetup
