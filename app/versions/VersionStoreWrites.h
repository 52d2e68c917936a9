#pragma once

#include <QtGlobal>

namespace cadrel::core {
class LibraryStore;
struct Prompt;
} // namespace cadrel::core

namespace cadrel::app {

// The version history's writes into the local store, the only ones it makes: the service's copy of
// the prompt after a list load, and the prompt a restore returns. Both throw StoreError.
class VersionStoreWrites {
public:
    explicit VersionStoreWrites(core::LibraryStore& store) : m_store(store) {}

    // A pending local edit must reach the service through the outbox, not be overwritten by the
    // service's older copy: while owed operations hold the prompt, only the counters the history
    // shows are taken over and the local content and sync state stay. Otherwise the record
    // replaces the cached one.
    void refreshAfterLoad(const core::Prompt& record);
    // A restore is the user's explicit choice: the restored record replaces the cached one.
    void applyRestored(const core::Prompt& record);

private:
    core::LibraryStore& m_store;
};

} // namespace cadrel::app
