#pragma once

#include "core/sync/EngineClock.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace cadrel::core {

class LibraryStore;

// The drain's record of the operation it lets go out next, committed before the request leaves:
// after a stop, the operations found in flight behind it never left. A stop of the machine may lose
// the last commits, so the record also names the boot it was made in, and says when the send left
// on that boot's time since boot (a clock no setting moves); from another boot it only says the
// sends were made before this boot began.
struct SendRecord {
    QUuid op;
    QString boot;
    // None in a record an older version made.
    std::optional<std::chrono::milliseconds> sinceBoot;

    static std::optional<SendRecord> read(LibraryStore& store);
    // Records op as leaving now (in the caller's transaction, if any).
    static void write(LibraryStore& store, const QUuid& op, const EngineClock& clock = EngineClock::system());
    // Forgets the record: every operation found in flight counts as possibly sent.
    static void forget(LibraryStore& store);

    // Made in the clock's boot (both boots known and the same).
    bool inBootOf(const EngineClock& clock) const;
};

} // namespace cadrel::core
