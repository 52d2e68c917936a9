#include "app/quickpanel/QuickPanelLibrary.h"

#include "core/store/LibraryStore.h"

namespace cadrel::app {

QuickPanelLibrary::QuickPanelLibrary(core::LibraryStore& store, QObject* parent)
    : QObject(parent), m_store(store) {
    connect(&m_store, &core::LibraryStore::changed, this, &QuickPanelLibrary::storeChanged);
}

void QuickPanelLibrary::storeChanged(const core::StoreChanges& changes) {
    if (changes.cleared) {
        m_folded.clear();
    } else {
        if (changes.prompts.isEmpty() && changes.collections.isEmpty())
            return;
        for (const auto* keys :
             {&changes.prompts.inserted, &changes.prompts.updated, &changes.prompts.deleted}) {
            for (qint64 id : *keys)
                m_folded.remove(id);
        }
    }
    m_stale = true;
    emit changed();
}

void QuickPanelLibrary::refresh() {
    if (!m_stale)
        return;
    m_stale = false;
    m_prompts.clear();
    m_promptsById.clear();
    for (const auto& prompt : m_store.allPrompts()) {
        if (prompt->archived())
            continue;
        m_prompts.append(prompt);
        m_promptsById.insert(prompt->id(), prompt);
    }
    m_collections = m_store.allCollections();

    QHash<qint64, QuickPanelFoldedPrompt> kept;
    m_rankerInput.prompts.clear();
    m_rankerInput.prompts.reserve(size_t(m_prompts.size()));
    for (const auto& prompt : m_prompts) {
        auto it = m_folded.find(prompt->id());
        QuickPanelFoldedPrompt folded = it != m_folded.end() ? *it : QuickPanelFoldedPrompt::from(*prompt);
        kept.insert(prompt->id(), folded);
        m_rankerInput.prompts.push_back(std::move(folded));
    }
    m_folded = std::move(kept);
    m_rankerInput.tags = QuickPanelRanker::distinctTags(m_prompts);
    m_rankerInput.generation = QuickPanelRanker::nextGeneration();
    m_rankerInput.collections.clear();
    for (const auto& collection : m_collections)
        m_rankerInput.collections.append({collection->id(), collection->name().toLower()});
}

const QList<core::CachedPromptPtr>& QuickPanelLibrary::prompts() {
    refresh();
    return m_prompts;
}

const QList<core::CachedCollectionPtr>& QuickPanelLibrary::collections() {
    refresh();
    return m_collections;
}

const QuickPanelRanker::Library& QuickPanelLibrary::rankerInput() {
    refresh();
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
