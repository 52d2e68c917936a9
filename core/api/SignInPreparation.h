#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace cadrel::core {

// What must be done before a signed-in user's session shows: the kept library made that user's
// (another account's emptying finished first). The session waits for it with the event loop
// turning, so the window answers meanwhile.
class SignInPreparation {
public:
    virtual ~SignInPreparation() = default;

    // Finishes once the library being made the signed-in user's is ready, or could not be made
    // theirs (the engine says why and syncs nothing). At once when nothing is being prepared.
    virtual QCoro::Task<> libraryPrepared() = 0;
    // What that waits for now, in the user's words; none when it does not wait.
    virtual std::optional<QString> waitingFor() const = 0;
};

} // namespace cadrel::core
