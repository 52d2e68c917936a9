#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {

class CachedPrompt;
class LibraryStore;
class WriteOp;
struct Prompt;

// The prompt as the library showed it before the user's pin, archive, trash or restore of it, kept
// in the operation's payload with the stamp the library had for it then. The library's row holds
// the service's record at that stamp plus the user's own changes: while an operation names the
// record, a pull passes it over and the answers to the user's own operations move only its stamp.
// A restart that finds the operation already applied at the service compares the service's record
// with this, not with the row, which may by then hold an edit the user made while the operation
// was out (that edit would otherwise read as another device's change).
class RecordBefore {
public:
    struct Record {
        QJsonObject content;
        bool pinned = false;
        bool archived = false;
        bool trashed = false;
    };

    // The payload of an operation about to be queued on `row`, with the row as it stands kept in it.
    static QJsonObject keptIn(QJsonObject payload, const CachedPrompt& row);
    // Before the user changes `row` (in the same write): the operations owed on it that keep no
    // record at its stamp (the library's stamp moved on with the answer to one of the user's own
    // operations) keep the row as it stands now.
    static void keepFor(LibraryStore& store, const CachedPrompt& row);
    // The record the operation kept, when it stood at `stamp` (the library's stamp for it now).
    static std::optional<Record> read(const WriteOp& op, const std::optional<QString>& stamp);

    // The service's own record read right before the operation left (edits were queued behind it,
    // or waited on the user's choice), kept in the operation and committed before it leaves: an
    // operation found applied later (its answer lost, or the program stopped while it was out)
    // is compared with the service's record as it was then, not with a row that holds the user's
    // later edits.
    struct Read {
        Record record;
        QString stamp;
    };
    static void keepRead(LibraryStore& store, const WriteOp& op, const Prompt& record);
    static std::optional<Read> readKept(const WriteOp& op);
};

} // namespace cadrel::core
