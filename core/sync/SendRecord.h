#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace cadrel::core {

class LibraryStore;

// The drain's record of the operation it lets go out next, committed before the request leaves:
// after a stop, the operations found in flight behind it never left. A stop of the machine may lose
// the last commits, so the record also names the boot it was made in; from another boot it only
// bounds when the sends happened.
struct SendRecord {
    QUuid op;
    QDateTime at;
    QString boot;

    static std::optional<SendRecord> read(LibraryStore& store);
    // Records op as leaving now (in the caller's transaction, if any).
    static void write(LibraryStore& store, const QUuid& op);
    // Forgets the record: every operation found in flight counts as possibly sent.
    static void forget(LibraryStore& store);

    // This boot of the machine ("" when it cannot be told) and when it began.
    static const QString& currentBoot();
    static QDateTime bootedAt();
};

} // namespace cadrel::core
