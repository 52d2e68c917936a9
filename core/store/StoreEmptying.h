#pragma once

#include <QSqlDatabase>
#include <QString>

#include <exception>

namespace cadrel::core {

class StoreDiskSync;

// What emptying a library file for another person did.
struct StoreEmptyingOutcome {
    // Why the rows could not be deleted (a StoreError; StoreBusyError for another program's lock);
    // none when their deletion committed, or none was asked for.
    std::exception_ptr emptyFailure;
    // Why what the deletions left is still in the file or its log (a StoreError), after an emptying
    // that went through or for an erase on its own.
    std::exception_ptr eraseFailure;
};

// Empties a library file and erases what its rows left, on the calling thread (a worker's: the
// syncs and the cut of a file of tens of thousands of prompts take long enough to hold a window's
// thread visibly) with a connection of its own, which never waits for another program's lock: a
// file held fails at once and the work stays owed. The emptying writes an empty library of the
// file's own schema over it in one commit; the erase folds the log back, which cuts the file to
// that library's pages, and empties the log.
class StoreEmptying {
public:
    enum class Steps { emptyAndErase, eraseOnly };

    // diskSync: the store's, whose writers' turn is held around each write and whose fold of the
    // log is let end before the erase. The program's own readers of the file (StoreReaders) are
    // stopped before it too, so only another program's reader keeps the log from being cut.
    static StoreEmptyingOutcome run(const QString& file, Steps steps, StoreDiskSync& diskSync);

    // Deletes every row of every table through `db`, inside a transaction the caller holds; with
    // recordEraseOwed the erase the deletions owe is recorded in the same commit, so no moment
    // leaves the rows gone, their text still in the file and nothing saying so.
    static void deleteAllRows(const QSqlDatabase& db, bool recordEraseOwed);
    // Leaves nothing of deleted rows readable in the file or its log: the file is rebuilt without
    // its free pages (unless `rebuild` is false: a file just written whole has none) and the log
    // folded back and cut to nothing. A file another program holds, writing or reading, is
    // StoreBusyError.
    static void erase(const QSqlDatabase& db, const QString& file, bool rebuild = true);
};

} // namespace cadrel::core
