#pragma once

#include "app/common/PromptSearchIndex.h"
#include "core/store/CachedPrompt.h"
#include "core/store/StoreChanges.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

class QTimer;
template <typename T> class QFutureWatcher;

namespace cadrel::core {
class LibraryStore;
struct StoreChanges;
} // namespace cadrel::core

namespace cadrel::app {

class PromptEntriesAhead;

// The one read model of the cached prompts, shared by every view: the live and trashed lists
// (each most recently modified first) with their folded texts and tags, the smart-list counts, the
// recents and the recent tags. Reading always reflects every store save so far; views are told at
// once of a save that follows a quiet moment, and at most a few times a second while saves come in
// bursts (a pull, an import), with the ids those saves changed. Each change moves only the changed
// rows and counts, so a burst costs what it changed, not the size of the library. Owned by the
// composition root for the process's life.
class LibraryIndex : public QObject {
    Q_OBJECT

public:
    // How many live prompts each smart list holds (no count leaves out archived prompts or drafts).
    struct SmartListCounts {
        qint64 all = 0;
        qint64 recent = 0; // lastUsedAt set
        qint64 favorites = 0;
        qint64 pinned = 0;
        qint64 shared = 0;
        qint64 withVariables = 0;
        qint64 drafts = 0;
        qint64 archived = 0;
        qint64 trash = 0; // trashed prompts
        friend bool operator==(const SmartListCounts&, const SmartListCounts&) = default;
    };

    // The prompts changed (inserted, changed or deleted) since views were last told, or all of
    // them after the store was cleared or refresh() read the index again.
    struct Changes {
        QSet<qint64> ids;
        bool all = false;
        bool contains(qint64 id) const { return all || ids.contains(id); }
    };

    explicit LibraryIndex(core::LibraryStore* store, QObject* parent = nullptr);

    static constexpr int notifyIntervalMs = 250;

    core::LibraryStore* store() const { return m_store; }
    // Live prompts (not in the trash).
    const QList<core::CachedPromptPtr>& allPrompts();
    const QList<core::CachedPromptPtr>& trashedPrompts();
    // The same two lists with their index entries (folded texts, tags, keys).
    const QList<IndexedPrompt>& allRows();
    const QList<IndexedPrompt>& trashedRows();
    PromptSearchIndex& index() {
        if (m_unread)
            ensureFresh();
        return m_index;
    }
    // The row of the prompt with this id as the lists hold it now, and whether it is the trashed
    // list that holds it; none when neither does.
    std::optional<std::pair<IndexedPrompt, bool>> rowById(qint64 id);

    const SmartListCounts& smartListCounts();
    // Live prompts, most recently used first (lastUsedAt, else localModifiedAt; ties keep the
    // list's order); at most limit of them when limit >= 0.
    QList<core::CachedPromptPtr> recents(qsizetype limit = -1);
    // The first limit distinct tags (ignoring case) of the live prompts in list order, spelled as
    // first met.
    QStringList recentTags(qsizetype limit);

    // Reads both lists from the store again. The bodies of a library on disk are folded for search
    // on a worker thread meanwhile: whoever reads the entries' folded texts calls
    // awaitFoldedTexts() first.
    void refresh();
    // Returns once every entry's folded texts are in (at once, after the start's first moments).
    void awaitFoldedTexts();
    // The entries of the prompts being read at the program's start, described as they are read:
    // the first read of the lists takes them instead of describing those prompts itself.
    void takeEntriesDescribedAhead(std::shared_ptr<PromptEntriesAhead> ahead) {
        m_entriesAhead = std::move(ahead);
    }

signals:
    // A save changed prompts: lists read from now on differ (sent at once, for every save).
    void promptsStale();
    // Views should follow (sent at once after a quiet moment, else at most every
    // notifyIntervalMs), with what changed since they were last told.
    void promptsChanged(const cadrel::app::LibraryIndex::Changes& changes);

private:
    // Where a row sits in the lists and what it adds to the counts, as of its last placement (the
    // prompt object itself may already hold newer values).
    struct Placement {
        qint64 id = 0;
        qint64 modifiedMs = 0;
        qint64 rowId = 0;
        bool trashed = false;
        quint8 flags = 0;
    };

    void storeChanged(const core::StoreChanges& changes);
    void ensureFresh();
    void applyChanges(const core::EntityChanges<qint64>& changes);
    void notifyNow();
    void rebuild(QList<core::CachedPromptPtr> every);
    static Placement placementOf(const core::CachedPrompt& prompt);
    bool before(const core::CachedPrompt* a, const core::CachedPrompt* b) const;
    qsizetype position(const QList<core::CachedPromptPtr>& prompts, const core::CachedPrompt* prompt) const;
    void place(const core::CachedPromptPtr& prompt);
    void unplace(const core::CachedPrompt* object);
    void count(const Placement& placement, int sign);
    void announce(bool all, const QList<qint64>& ids = {});
    void indexStoredBodies(const QList<core::CachedPromptPtr>& prompts,
                           PromptSearchIndex::DescribedAhead ahead);

    core::LibraryStore* m_store;                        // cleared if the store goes first
    std::shared_ptr<PromptEntriesAhead> m_entriesAhead; // until the first read takes them
    // Live and trashed rows (and their prompts), each most recently modified first, then in the
    // order prompts entered the store.
    QList<core::CachedPromptPtr> m_all;
    QList<core::CachedPromptPtr> m_trashed;
    QList<IndexedPrompt> m_allRows;
    QList<IndexedPrompt> m_trashedRows;
    QHash<const core::CachedPrompt*, Placement> m_placements;
    QHash<qint64, const core::CachedPrompt*> m_placedById;
    PromptSearchIndex m_index;
    // Saves not yet folded into the lists (their index entries are already dropped).
    core::EntityChanges<qint64> m_pending;
    bool m_pendingClear = false;
    // Not read from the store yet (the first read of any list reads it): not at construction, as the
    // store may still be reading its prompts on a worker (LibraryStore::readPromptsAhead) while the
    // rest of the application is made.
    bool m_unread = true;
    Changes m_unannounced;
    QTimer* m_notifyTimer;
    QFutureWatcher<PromptSearchIndex::FoldedBatch>* m_folding;
    QFutureWatcher<PromptSearchIndex::TitleKeyBatch>* m_keying;
    bool m_notifyPending = false;
    SmartListCounts m_counts;
};

} // namespace cadrel::app

Q_DECLARE_METATYPE(cadrel::app::LibraryIndex::Changes)
