#include "app/versions/VersionStoreWrites.h"

#include "core/models/Prompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/WriteOpKind.h"

#include <algorithm>

namespace cadrel::app {

void VersionStoreWrites::refreshAfterLoad(const core::Prompt& record) {
    const core::CachedPromptPtr cached = m_store.prompt(record.id);
    if (!cached || !hasLocalChanges(record.id)) {
        m_store.upsertFromServer(record);
        return;
    }
    cached->setCopyCount(record.copyCount);
    cached->setVersionCount(record.versionCount);
    m_store.save();
}

void VersionStoreWrites::applyRestored(const core::Prompt& record) {
    m_store.upsertFromServer(record);
}

// Failed and conflicting operations count too: they still hold the user's edit.
bool VersionStoreWrites::hasLocalChanges(qint64 promptId) {
    const core::CachedPromptPtr cached = m_store.prompt(promptId);
    if (cached && cached->syncState() != core::SyncState::synced)
        return true;
    const QList<core::WriteOpPtr> ops = m_store.allWriteOps();
    return std::any_of(ops.cbegin(), ops.cend(), [&](const core::WriteOpPtr& op) {
        return op->targetId() == promptId && !core::WriteOpKinds::isCollectionKind(op->kind());
    });
}

} // namespace cadrel::app
