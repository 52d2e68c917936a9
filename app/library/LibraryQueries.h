#pragma once

#include "app/library/PromptSearchIndex.h"
#include "core/store/CachedPrompt.h"
#include "core/store/StoreChanges.h"

#include <QList>
#include <QObject>

class QTimer;

namespace cadrel::core {
class LibraryStore;
struct StoreChanges;
} // namespace cadrel::core

namespace cadrel::app {

// The library window's two live queries of cached prompts (live ones and trashed ones, each most
// recently modified first). Reading them always reflects every store save so far; views are told
// at once of a save that follows a quiet moment, and at most a few times a second while saves come
// in bursts (a pull saves once per record).
class LibraryQueries : public QObject {
    Q_OBJECT

public:
    explicit LibraryQueries(core::LibraryStore* store, QObject* parent = nullptr);

    static constexpr int notifyIntervalMs = 250;

    core::LibraryStore* store() const { return m_store; }
    const QList<core::CachedPromptPtr>& allPrompts();
    const QList<core::CachedPromptPtr>& trashedPrompts();
    // The same two lists with their index entries.
    const QList<IndexedPrompt>& allRows();
    const QList<IndexedPrompt>& trashedRows();
    PromptSearchIndex& index() { return m_index; }

    // Reads both lists from the store again.
    void refresh();

signals:
    // A save changed prompts: lists read from now on differ (sent at once, for every save).
    void promptsStale();
    // Views should rebuild (sent at once after a quiet moment, else at most every notifyIntervalMs).
    void promptsChanged();

private:
    void storeChanged(const core::StoreChanges& changes);
    void ensureFresh();
    void applyChanges(const core::EntityChanges<qint64>& changes);
    void notifyNow();
    void split();

    core::LibraryStore* m_store; // cleared if the store goes first
    QList<core::CachedPromptPtr> m_all;
    QList<core::CachedPromptPtr> m_trashed;
    QList<IndexedPrompt> m_every; // live and trashed, in the store's order
    QList<IndexedPrompt> m_allRows;
    QList<IndexedPrompt> m_trashedRows;
    PromptSearchIndex m_index;
    // Saves not yet folded into the lists (their index entries are already dropped).
    core::EntityChanges<qint64> m_pending;
    bool m_pendingClear = false;
    QTimer* m_notifyTimer;
    bool m_notifyPending = false;
};

} // namespace cadrel::app
