/*
 * Reaches the SQLite library beneath Qt's driver, for a process-wide setting and the raw
 * connection.
 */
#include "core/store/SqliteSetup.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace cadrel::core::SqliteSetup {

void keepNoMemoryStatistics() {
    // A static local is initialised once, even when several threads call together.
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)once;
}

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace cadrel::core::SqliteSetup
