/*
 * Hands each store write to the background writer as a callback and returns the writer's answer.
 */
#include "app/versions/VersionStoreWrites.h"

#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ServiceRecords.h"

namespace cadrel::app {

bool VersionStoreWrites::refreshAfterLoad(const core::Prompt& record) {
    return m_writer.record([&] {
        // Unlike applyRestored, this names what may be stored while the prompt is held.
        core::ServiceRecords(m_store, m_writer)
            .storePrompt(record, core::ServiceRecords::WhileHeld::serviceFields);
    });
}

bool VersionStoreWrites::applyRestored(const core::Prompt& record) {
    return m_writer.record([&] { core::ServiceRecords(m_store).storeChosen(record); });
}

} // namespace cadrel::app
