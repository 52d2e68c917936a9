#pragma once

#include <QSet>
#include <QtGlobal>

namespace cadrel::core {

class LibraryStore;
struct HeldRecords;

// Records a pull passed over, kept in the store beside the feed position (in the same
// transaction as the page that passed them), so moving the position on never loses a change:
// records the user's owed operations held back, and prompts whose answer could not be read. Each
// is fetched again on its own once nothing holds it any more (ChangePull, at the start of a pull).
struct RecordsToFetch {
    QSet<qint64> prompts;
    QSet<qint64> collections;

    bool isEmpty() const { return prompts.isEmpty() && collections.isEmpty(); }
    // Whether one of them is no longer held, so a pull would fetch it now.
    bool anyReleased(const HeldRecords& held) const;

    // Unreadable values read as none.
    static RecordsToFetch read(LibraryStore& store);
    // Saves them (no key when there are none); inside a transaction it joins that commit.
    void write(LibraryStore& store) const;
};

} // namespace cadrel::core
