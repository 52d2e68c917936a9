#pragma once

#include "core/sync/BackgroundWriter.h"

#include <QtGlobal>

namespace cadrel::core {
class LibraryStore;
struct Prompt;
} // namespace cadrel::core

namespace cadrel::app {

// The version history's writes into the local store, the only ones it makes: the service's copy of
// the prompt after a list load, and the prompt a restore returns. Each goes through the writer taken
// when the request started, so nothing lands once that account has ended here; each returns whether
// it was written (a store failure is logged by the write path).
class VersionStoreWrites {
public:
    VersionStoreWrites(core::BackgroundWriter writer, core::LibraryStore& store)
        : m_writer(writer), m_store(store) {}

    // A pending local edit must reach the service through the outbox, not be overwritten by the
    // service's older copy: while owed operations hold the prompt, only the counters the history
    // shows are taken over and the local content and sync state stay. Otherwise the record
    // replaces the cached one.
    bool refreshAfterLoad(const core::Prompt& record);
    // A restore is the user's explicit choice: the restored record replaces the cached one.
    bool applyRestored(const core::Prompt& record);

private:
    core::BackgroundWriter m_writer;
    core::LibraryStore& m_store;
};

} // namespace cadrel::app
