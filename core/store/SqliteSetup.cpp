#include "core/store/SqliteSetup.h"

#include <sqlite3.h>

namespace cadrel::core::SqliteSetup {

void keepNoMemoryStatistics() {
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)once;
}

} // namespace cadrel::core::SqliteSetup
