#pragma once

#include "app/shell/QuitWaitWindow.h"

namespace cadrel::core {
class APIClient;
}

namespace cadrel::app {

// Holds a quit while a sign-out is owed that nothing on disk records (the record could be written
// nowhere): the keyring still holds the signed-out sign-in, and a start after the quit would use
// it. Shown until the keyring has removed it, or the user quits anyway.
class SignOutQuitWait : public QuitWaitWindow {
    Q_OBJECT
public:
    // Returns at once when nothing such is owed.
    static void holdQuit(core::APIClient& api);

private:
    explicit SignOutQuitWait(core::APIClient& api);
    static bool owed(const core::APIClient& api);
};

} // namespace cadrel::app
