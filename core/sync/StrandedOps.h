#pragma once

#include "core/store/LibraryStoreConfig.h"

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::core {

class LibraryStore;

// Edits queued in a library file this run does not use (the one used while the usual file could
// not be opened, or the usual file while it was unusable). They are moved into the open store's
// outbox, so they are sent with its own, instead of waiting for a start that opens their file.
namespace StrandedOps {

struct Found {
    QString file;
    qsizetype count = 0;
    // Why they stay where they are; empty when they were moved.
    QString leftBecause;
    // The file is damaged inside: what could be read of its outbox was moved, and the file was set
    // aside under this name (empty when it could not be).
    bool damaged = false;
    QString keptAs;
    // Why some of its owed operations (or all) could not be read, in SQLite's words (for the
    // details); empty when every one was.
    QString unread;
    // SQLite's words behind leftBecause, for the details; empty when there are none.
    QString leftDetail;

    bool moved() const { return leftBecause.isEmpty(); }
};

// Looks at every other on-disk location whose file exists. Operations still owed to the service
// move when both files hold the same user's library (or the open one holds nobody's yet, which
// then becomes that user's): the open store gains them in one transaction, then the other file
// loses them; if it cannot, the copies are taken back, so nothing is ever sent twice. A file
// damaged inside gives up what can still be read of its owed operations and is set aside.
QList<Found> adopt(LibraryStore& open, const QList<LibraryStoreConfig>& locations);

// What the user is told, or nothing when nothing was found.
std::optional<QString> notice(const QList<Found>& found);
// The technical words behind the notice ("<file>: <SQLite's words>"), for its details.
QStringList details(const QList<Found>& found);

} // namespace StrandedOps

} // namespace cadrel::core
