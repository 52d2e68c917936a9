/*
 * Keeps a lazily rebuilt copy of the prompts and collections for the panel. Signals from the index
 * and the store only set a flag and pass the news on; the next read does the rebuilding, so
 * several saves with no read between them cost one rebuild. Prompts and collections go stale
 * separately, and each accessor refreshes what it hands out first.
 */
#include "app/quickpanel/QuickPanelLibrary.h"

#include "app/common/LibraryIndex.h"
#include "core/models/TextRules.h"
#include "core/store/LibraryStore.h"

namespace cadrel::app {

QuickPanelLibrary::QuickPanelLibrary(LibraryIndex& index, core::LibraryStore& store, QObject* parent)
    : QObject(parent), m_index(index), m_store(store) {
    connect(&m_index, &LibraryIndex::promptsStale, this, [this] {
        m_stale = true;
        emit stale();
    });
    connect(&m_index, &LibraryIndex::promptsChanged, this, [this] {
        m_stale = true;
        emit changed();
    });
    connect(&m_store, &core::LibraryStore::changed, this, [this](const core::StoreChanges& changes) {
        // Prompt changes arrive through the index's signals above, so only collection saves count
        // here.
        if (!changes.touchesCollections())
            return;
        m_collectionsStale = true;
        emit stale();
        emit changed();
    });
}

void QuickPanelLibrary::refresh() {
    if (!m_stale)
        return;
    m_stale = false;
    m_prompts.clear();
    m_promptsById.clear();
    m_rankerInput.prompts.clear();
    // The ranker keeps views of the folded texts, so they must all be in.
    m_index.awaitFoldedTexts();
    const QList<IndexedPrompt>& rows = m_index.allRows();
    m_rankerInput.prompts.reserve(size_t(rows.size()));
    for (const IndexedPrompt& row : rows) {
        if (row.prompt->archived())
            continue;
        m_prompts.append(row.prompt);
        m_promptsById.insert(row.prompt->id(), row.prompt);
        m_rankerInput.prompts.push_back(QuickPanelFoldedPrompt::from(*row.prompt, *row.entry));
    }
    // Taken from the filtered list, so a tag found only on archived prompts is not offered as a
    // result.
    m_rankerInput.tags = QuickPanelRanker::distinctTags(m_prompts);
    // The ranker remembers its findings by row position, and a new number makes it drop them; with
    // the old one they could be matched to the wrong rows.
    m_rankerInput.generation = QuickPanelRanker::nextGeneration();
}

void QuickPanelLibrary::refreshCollections() {
    if (!m_collectionsStale)
        return;
    m_collectionsStale = false;
    m_collections = m_store.allCollections();
    // The generation stays as it is, since the remembered findings cover prompts only.
    m_rankerInput.collections.clear();
    for (const auto& collection : m_collections)
        m_rankerInput.collections.append(
            {collection->id(), core::TextRules::searchFolded(collection->name())});
}

const QList<core::CachedPromptPtr>& QuickPanelLibrary::prompts() {
    refresh();
    return m_prompts;
}

const QList<core::CachedCollectionPtr>& QuickPanelLibrary::collections() {
    refreshCollections();
    return m_collections;
}

const QuickPanelRanker::Library& QuickPanelLibrary::rankerInput() {
    refresh();
    refreshCollections();
    return m_rankerInput;
}

core::CachedPromptPtr QuickPanelLibrary::prompt(qint64 id) {
    refresh();
    return m_promptsById.value(id);
}

core::CachedCollectionPtr QuickPanelLibrary::collection(qint64 id) {
    for (const auto& collection : collections()) {
        if (collection->id() == id)
            return collection;
    }
    return nullptr;
}

} // namespace cadrel::app
