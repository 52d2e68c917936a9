#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

class LibraryStore;

// How far an import has come, kept in the store. The position is written in the same transaction
// as the operations it counts, so after the program was stopped mid-import the next start knows
// exactly which prompts are queued already and can import the rest without doubling any.
struct UnfinishedImport {
    // Every file of the import, in order.
    QStringList files;
    // The file being imported.
    int file = 0;
    // Its prompts queued so far, and how many it has (0 while it is being read).
    qint64 done = 0;
    qint64 total = 0;
    // The file's size and modification time (ms since the epoch) when its prompts began to be
    // queued, so the rest is not taken from a file that changed since; -1 when not known.
    qint64 size = -1;
    qint64 modifiedMs = -1;

    // The import recorded in the store; none when every import ended. Throws StoreError.
    static std::optional<UnfinishedImport> load(LibraryStore& store);
    // Records the files and the position (a new import).
    void save(LibraryStore& store) const;
    // Records the position only (the files are written once).
    void savePosition(LibraryStore& store) const;
    static void clear(LibraryStore& store);

    // Whether some file is left to import.
    bool hasRest() const;
    // What the next start tells the user about it.
    QString summary() const;
};

} // namespace cadrel::core
