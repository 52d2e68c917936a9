#pragma once

#include "app/library/PromptSearchIndex.h"
#include "core/store/CachedPrompt.h"

#include <QList>
#include <QObject>

namespace cadrel::core {
class LibraryStore;
struct StoreChanges;
} // namespace cadrel::core

namespace cadrel::app {

// The library window's two live queries of cached prompts (live ones and trashed ones, each most
// recently modified first), refreshed after every store save that touched prompts.
class LibraryQueries : public QObject {
    Q_OBJECT

public:
    explicit LibraryQueries(core::LibraryStore* store, QObject* parent = nullptr);

    core::LibraryStore* store() const { return m_store; }
    const QList<core::CachedPromptPtr>& allPrompts() const { return m_all; }
    const QList<core::CachedPromptPtr>& trashedPrompts() const { return m_trashed; }
    // The same two lists with their index entries.
    const QList<IndexedPrompt>& allRows() const { return m_allRows; }
    const QList<IndexedPrompt>& trashedRows() const { return m_trashedRows; }
    PromptSearchIndex& index() { return m_index; }

    // Reads both lists from the store again.
    void refresh();

signals:
    void promptsChanged();

private:
    void storeChanged(const core::StoreChanges& changes);
    void applyChanges(const core::StoreChanges& changes);
    void split();

    core::LibraryStore* m_store; // cleared if the store goes first
    QList<core::CachedPromptPtr> m_all;
    QList<core::CachedPromptPtr> m_trashed;
    QList<IndexedPrompt> m_every; // live and trashed, in the store's order
    QList<IndexedPrompt> m_allRows;
    QList<IndexedPrompt> m_trashedRows;
    PromptSearchIndex m_index;
};

} // namespace cadrel::app
