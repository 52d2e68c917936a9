#pragma once

#include "app/shell/QuitWaitWindow.h"

namespace cadrel::core {
class LibraryStore;
class StoreEraseRetry;
} // namespace cadrel::core

namespace cadrel::app {

// Holds a quit while the library's wipe is owed and nothing on disk records it (no place took the
// record, and another program or a full disk keeps the wipe from happening): a start after the quit
// would not know of it, and the signed-out account's library would stay readable. Shown until the
// erase's retry has written the record or done the wipe, or the user quits anyway.
class WipeQuitWait : public QuitWaitWindow {
    Q_OBJECT
public:
    // Returns at once when nothing such is owed.
    static void holdQuit(core::LibraryStore& store, core::StoreEraseRetry& retry);

private:
    explicit WipeQuitWait(const QString& why);
};

} // namespace cadrel::app
