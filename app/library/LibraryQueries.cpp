/*
 * Splits the store's cached prompts into live and trashed lists and rebuilds both whenever a store
 * change touches prompts. A change goes through the index first, then the lists, and only then
 * reaches listeners.
 */
#include "app/library/LibraryQueries.h"

#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

namespace cadrel::app {

LibraryQueries::LibraryQueries(core::LibraryStore* store, QObject* parent) : QObject(parent), m_store(store) {
    if (m_store) {
        connect(m_store, &core::LibraryStore::changed, this, &LibraryQueries::storeChanged);
        connect(m_store, &QObject::destroyed, this, [this] { m_store = nullptr; });
    }
    refresh();
}

void LibraryQueries::refresh() {
    // Cleared before reading, so a null store or a failed read leaves both lists empty rather than
    // stale.
    m_all.clear();
    m_trashed.clear();
    if (!m_store)
        return;
    QList<core::CachedPromptPtr> every;
    try {
        every = m_store->allPrompts(true);
    } catch (const core::StoreError& error) {
        qWarning("Library: reading the cached prompts failed: %s", qPrintable(error.message()));
        return;
    }
    m_all.reserve(every.size());
    for (core::CachedPromptPtr& prompt : every) {
        if (prompt->isSoftDeleted())
            m_trashed.append(std::move(prompt));
        else
            m_all.append(std::move(prompt));
    }
}

void LibraryQueries::storeChanged(const core::StoreChanges& changes) {
    // A clear counts even when it names no prompts.
    if (!changes.cleared && changes.prompts.isEmpty())
        return;
    m_index.apply(changes);
    refresh();
    emit promptsChanged();
}

} // namespace cadrel::app
