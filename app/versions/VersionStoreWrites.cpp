#include "app/versions/VersionStoreWrites.h"

#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/sync/ServiceRecords.h"

namespace cadrel::app {

void VersionStoreWrites::refreshAfterLoad(const core::Prompt& record) {
    core::ServiceRecords(m_store).storePrompt(record, core::ServiceRecords::WhileHeld::serviceFields);
}

void VersionStoreWrites::applyRestored(const core::Prompt& record) {
    core::ServiceRecords(m_store).storeChosen(record);
}

} // namespace cadrel::app
