/*
 * Blocks a quit in a modal loop while the store's owed wipe is known in memory alone. holdQuit()
 * opens the window with the reason the record failed, then listens to the erase retry and the
 * store, and closes it once the condition no longer holds.
 */
#include "app/shell/WipeQuitWait.h"

#include "core/models/AtomicFileWrite.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/sync/StoreEraseRetry.h"

namespace cadrel::app {

void WipeQuitWait::holdQuit(core::LibraryStore& store, core::StoreEraseRetry& retry) {
    // Asked afresh on each call, since the answer changes while the window is open.
    const auto owed = [&store] { return core::OwedWipe::onlyInMemory(store.config()); };
    if (!owed())
        return;
    WipeQuitWait wait(core::AtomicFileWrite::failureWords(core::OwedWipe::recordBeside(store.config().storage.filePath), 0));
    // Each try of the retry writes the record first, where a place takes it again.
    const auto check = [&] {
        if (!owed())
            wait.accept();
    };
    // No signal is taken as proof of success: each one only prompts another look at owed(). With
    // the window as context, the connections end before the locals that the lambda refers to go
    // away.
    connect(&retry, &core::StoreEraseRetry::heldUp, &wait, check);
    connect(&retry, &core::StoreEraseRetry::noticeChanged, &wait, check);
    connect(&store, &core::LibraryStore::emptyingEnded, &wait, check);
    wait.exec();
}

WipeQuitWait::WipeQuitWait(const QString& why)
    : QuitWaitWindow(
          QStringLiteral("wipeQuitWait"),
          QStringLiteral("Cadrel couldn't wipe the signed-out account's library from this computer yet, and could "
                         "not note on this computer that it still has to (%1), so it quits once it could note it "
                         "or the wipe is done.\n\nIf you quit now, that library stays readable on this computer, "
                         "and Cadrel's next start won't know to wipe it.")
              .arg(why)) {
    offerQuitAnyway();
}

} // namespace cadrel::app
