#pragma once

#include "core/sync/BackgroundWriter.h"
#include "core/sync/HeldRecords.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace cadrel::core {

class LibraryStore;
struct Prompt;
struct PromptCollection;

// The one way records the service sends enter the store: a pull's, an operation's answer, a
// collection's members, the copy a version list or a share refresh brings, a prompt just created.
// A record that owed operations hold (HeldRecords) keeps the user's version: it is passed over,
// and the service's later state of it arrives with the change feed once nothing holds it any
// more (a pull remembers what it passed over: RecordsToFetch). What only the service decides
// (share link, counters, the stamp of the user's own write) may still be taken.
// Every method writes through the store and throws its StoreError; inside a transaction it joins it.
class ServiceRecords {
public:
    // What a held prompt takes from the service's copy.
    enum class WhileHeld {
        nothing,
        // The share link and the counters, none of them the user's to edit.
        serviceFields,
        // The content stamp as well: only for the answer to the user's own operation, so the
        // edits queued after it carry the stamp their base now has.
        serviceFieldsAndStamp,
    };

    // Asks the outbox about each record as it comes; `except`: the operation whose own answer is
    // being stored does not count.
    explicit ServiceRecords(LibraryStore& store, std::optional<QUuid> except = std::nullopt);
    // Asks a set read once (in the same transaction): a feed page's many records.
    ServiceRecords(LibraryStore& store, HeldRecords held);
    // For records a job read from the service (a collection's members, a share's or a version
    // list's copy): a record an operation named since the job's writer was taken counts as held
    // too, as the copy may have been read before that operation's answer was written.
    ServiceRecords(LibraryStore& store, const BackgroundWriter& readBy);

    bool holdsPrompt(qint64 id) const;
    bool holdsCollection(qint64 id) const;

    // Each returns whether the record was taken whole (false: held, left as the user has it).
    bool storePrompt(const Prompt& record, WhileHeld whileHeld = WhileHeld::nothing) const;
    bool storeCollection(const PromptCollection& record) const;
    // A prompt the service has just made (an online create): no copy of it is replaced.
    bool storeCreated(const Prompt& record) const;
    // A prompt the user's operations hold that the library has no row of (it was lost with a
    // damaged file) is shown as the service has it rather than not at all; it stays held.
    void storeMissing(const Prompt& record) const;
    // With the stamp the trash gave the record, when the service said it: edits made after a
    // restore carry it.
    bool trashPrompt(qint64 id, const QString& at, const std::optional<QString>& stamp = std::nullopt) const;
    bool trashCollection(qint64 id, const QString& at) const;
    // The service's version as the user chose it ("Use server"), or the answer to their own online
    // save: taken whatever holds the record.
    void storeChosen(const Prompt& record) const;
    void storeChosen(const PromptCollection& record) const;

private:
    LibraryStore& m_store;
    std::optional<QUuid> m_except;
    std::optional<HeldRecords> m_held;
    std::optional<quint64> m_readSince;
};

} // namespace cadrel::core
