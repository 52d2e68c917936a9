#pragma once

#include <QSet>
#include <QUuid>

#include <optional>

namespace cadrel::core {

class LibraryStore;

// The records that outbox operations still owed to the service (pending or in flight) or waiting
// on a conflict hold: the user's version of them stays in the store until those operations are
// done, so neither a pull nor the answer to an earlier operation may overwrite it. Failed
// operations will never be sent and hold nothing.
struct HeldRecords {
    QSet<qint64> prompts;
    QSet<qint64> collections;

    // `except`: the operation whose own answer is being stored does not count.
    static HeldRecords read(LibraryStore& store, const std::optional<QUuid>& except = std::nullopt);
    // Whether one record is held: the same rule as read(), for a single id, without gathering the
    // whole set (an operation's answer asks this once per answer during a drain).
    static bool holdsPrompt(LibraryStore& store, qint64 id, const std::optional<QUuid>& except);
    static bool holdsCollection(LibraryStore& store, qint64 id, const std::optional<QUuid>& except);
};

} // namespace cadrel::core
