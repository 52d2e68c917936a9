#pragma once

#include <QString>

#include <optional>

namespace cadrel::core {

// Where a LibraryStore keeps its data: a SQLite file, or memory only (lost when the process ends).
struct LibraryStoreConfig {
    struct Storage {
        enum class Kind { onDisk, inMemory };
        Kind kind = Kind::inMemory;
        QString filePath; // onDisk only
    };

    Storage storage;
    // How long opening waits for another program that holds the file's write lock before the
    // store reports itself busy (StoreBusyError).
    int busyTimeoutMs = 10000;
    // Pages the write-ahead log may hold before it is folded back into the file (SQLite's own
    // threshold); a log of several times this many makes the next writer wait for a fold.
    int logFoldPages = 1000;

    static LibraryStoreConfig onDisk(const QString& filePath) { return {{Storage::Kind::onDisk, filePath}}; }
    static LibraryStoreConfig inMemory() { return {{Storage::Kind::inMemory, {}}}; }

    bool isInMemory() const { return storage.kind == Storage::Kind::inMemory; }

    // The shared location of both programs: $XDG_DATA_HOME/cadrel/group/Library/Cadrel.store.
    // The Library folder is created (a failure is left for opening to report). Nothing without a
    // group identifier or a data location.
    static std::optional<LibraryStoreConfig> appGroup(const QString& groupIdentifier);
    // The application's own location: $XDG_DATA_HOME/cadrel/Cadrel/Cadrel.store, folder created.
    static std::optional<LibraryStoreConfig> applicationSupport();
};

} // namespace cadrel::core
