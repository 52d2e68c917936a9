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

class LibraryIndex;

// The Quick Panel's live view of the cached library: the prompts it searches (neither deleted nor
// archived, most recently modified first) with the library index's folded texts for the ranker,
// and the collections in sort order. Reading always reflects every save; changed() follows the
// index's throttled change signal and every save of collections.
class QuickPanelLibrary : public QObject {
    Q_OBJECT
public:
    QuickPanelLibrary(LibraryIndex& index, core::LibraryStore& store, QObject* parent = nullptr);

    const QList<core::CachedPromptPtr>& prompts();
    const QList<core::CachedCollectionPtr>& collections();
    const QuickPanelRanker::Library& rankerInput();
    // The searched prompt with the id, or null.
    core::CachedPromptPtr prompt(qint64 id);
    core::CachedCollectionPtr collection(qint64 id);

signals:
    // At once for every save: what is read from now on differs.
    void stale();
    // Views should redraw (throttled like the index's own signal).
    void changed();

private:
    void refresh();
    void refreshCollections();

    LibraryIndex& m_index;
    core::LibraryStore& m_store;
    bool m_stale = true;
    bool m_collectionsStale = true;
    QList<core::CachedPromptPtr> m_prompts;
    QHash<qint64, core::CachedPromptPtr> m_promptsById; // the first of each id
    QList<core::CachedCollectionPtr> m_collections;
    QuickPanelRanker::Library m_rankerInput;
};

} // namespace cadrel::app
