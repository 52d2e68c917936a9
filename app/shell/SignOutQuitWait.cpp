/*
 * Blocks a quit in a modal loop for as long as the API client keeps a token whose removal went
 * unrecorded. One test, owed(), serves both ends: holdQuit() uses it to decide whether to open the
 * window, and the window repeats it on the client's change signal to close itself.
 */
#include "app/shell/SignOutQuitWait.h"

#include "core/api/APIClient.h"

namespace cadrel::app {

bool SignOutQuitWait::owed(const core::APIClient& api) {
    // The presence of a reason counts, not its text: an empty reason still holds the quit.
    return api.tokenRemovalUnrecorded() && api.isKeepingToken();
}

void SignOutQuitWait::holdQuit(core::APIClient& api) {
    if (!owed(api))
        return;
    SignOutQuitWait wait(api);
    wait.exec();
}

SignOutQuitWait::SignOutQuitWait(core::APIClient& api)
    : QuitWaitWindow(
          QStringLiteral("signOutQuitWait"),
          QStringLiteral("Cadrel is finishing your sign-out. Your saved sign-in is still in the keyring, and "
                         "Cadrel could not note the sign-out on this computer (%1), so it quits once the "
                         "keyring has removed it (is the keyring locked?).\n\nIf you quit now, Cadrel's next "
                         "start may sign you in again.")
              .arg(api.tokenRemovalUnrecorded().value_or(QString()))) {
    offerQuitAnyway();
    // Capturing the client by reference works because the window lives on holdQuit()'s stack, and
    // `this` as context ends the connection with it.
    connect(&api, &core::APIClient::tokenKeepingChanged, this, [this, &api] {
        if (!owed(api))
            accept();
    });
}

} // namespace cadrel::app
