/*
 * Keeps the quit inside the coordinator's bounded wait, with a window on the stack that a
 * single-shot timer may show.
 */
#include "app/shell/SendQuitWait.h"

#include "core/sync/SyncCoordinator.h"

#include <QTimer>

namespace cadrel::app {

void SendQuitWait::holdQuit(core::SyncCoordinator& sync, std::chrono::milliseconds bound) {
    SendQuitWait wait;
    // Shown from inside the coordinator's own wait, and only if that lasts.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &wait, [&wait] { wait.show(); });
    // An answer after 150 ms ends the wait before the 400 ms timer fires, so the window is never
    // seen.
    if (sync.isDraining())
        later.start(moment);
    sync.finishBeforeQuit(bound);
}

SendQuitWait::SendQuitWait()
    : QuitWaitWindow(QStringLiteral("sendQuitWait"),
                     QStringLiteral("Cadrel is sending your last change and quits as soon as the service has "
                                    "answered, in a few seconds at most.")) {}

} // namespace cadrel::app
