#include "app/shell/EmptyingQuitWait.h"

#include "core/store/LibraryStore.h"

#include <QEventLoop>
#include <QTimer>

namespace cadrel::app {

void EmptyingQuitWait::holdQuit(core::LibraryStore& store) {
    if (!store.emptyingRuns())
        return;
    EmptyingQuitWait wait;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &wait, [&wait] { wait.show(); });
    later.start(moment);
    QEventLoop loop;
    QObject::connect(&store, &core::LibraryStore::emptyingEnded, &loop, &QEventLoop::quit);
    // One that ends starts no other by itself; one started meanwhile (the erase's retry) is waited
    // for too.
    while (store.emptyingRuns())
        loop.exec();
}

EmptyingQuitWait::EmptyingQuitWait()
    : QuitWaitWindow(QStringLiteral("emptyingQuitWait"),
                     QStringLiteral("Cadrel is erasing the signed-out account's library from this computer and "
                                    "quits as soon as that is done.")) {}

} // namespace cadrel::app
