#pragma once

#include "app/quickpanel/QuickPanelRanker.h"
#include "core/store/CachedCollection.h"
#include "core/store/CachedPrompt.h"
#include "core/store/StoreChanges.h"

#include <QHash>
#include <QObject>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// The Quick Panel's live view of the cached library: the prompts it searches (neither deleted nor
// archived, most recently modified first), the collections in sort order, and their lower-cased
// texts for the ranker. A store change marks it stale; it is re-read on the next use, and only the
// prompts the change touched are lower-cased again.
class QuickPanelLibrary : public QObject {
    Q_OBJECT
public:
    explicit QuickPanelLibrary(core::LibraryStore& store, QObject* parent = nullptr);

    const QList<core::CachedPromptPtr>& prompts();
    const QList<core::CachedCollectionPtr>& collections();
    const QuickPanelRanker::Library& rankerInput();
    // The first searched prompt with the id, or null.
    core::CachedPromptPtr prompt(qint64 id);
    core::CachedCollectionPtr collection(qint64 id);

signals:
    // Emitted once per store save that changed prompts or collections.
    void changed();

private:
    void storeChanged(const core::StoreChanges& changes);
    void refresh();

    core::LibraryStore& m_store;
    bool m_stale = true;
    QList<core::CachedPromptPtr> m_prompts;
    QHash<qint64, core::CachedPromptPtr> m_promptsById; // the first of each id
    QList<core::CachedCollectionPtr> m_collections;
    QHash<qint64, QuickPanelFoldedPrompt> m_folded; // kept across refreshes, dropped per change
    QuickPanelRanker::Library m_rankerInput;
};

} // namespace cadrel::app
