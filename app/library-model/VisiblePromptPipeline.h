#pragma once

#include "app/common/PromptSearchIndex.h"
#include "app/library-model/LibraryScope.h"
#include "app/library-model/LibrarySearch.h"
#include "app/library-model/PromptListFilters.h"
#include "app/library-model/PromptSort.h"
#include "core/store/CachedPrompt.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>
#include <vector>

namespace cadrel::app {

// What decides the prompt list of the library window besides the cache itself.
struct PipelineInputs {
    QString searchQuery;
    LibraryScope scope = LibraryScope::all;
    std::optional<qint64> collectionID;
    QHash<qint64, QList<qint64>> promptIDsForCollection;
    PromptListFilters filters;
    PromptSort sort = PromptSort::newest;
};

// The visible prompt list: the scope's (or collection's) base set, kept when it passes the search
// and filters, ordered pinned first and then by the effective sort, stable among ties.
class VisiblePromptPipeline {
public:
    explicit VisiblePromptPipeline(PromptSearchIndex& index) : m_index(index) {}

    // allRows and trashedRows are the two live queries, most recently modified first.
    QList<core::CachedPromptPtr> visiblePrompts(const PipelineInputs& inputs,
                                                const QList<IndexedPrompt>& allRows,
                                                const QList<IndexedPrompt>& trashedRows);

    // The base set, in query order.
    static QList<IndexedPrompt> scopedPrompts(const PipelineInputs& inputs,
                                              const QList<IndexedPrompt>& allRows,
                                              const QList<IndexedPrompt>& trashedRows);
    // foldedTagTerms: the parsed tag terms, case-folded; freeTextLower: the parsed free text,
    // lower-cased, as UTF-8.
    bool applyFilters(const IndexedPrompt& row, const QStringList& foldedTagTerms,
                      const QByteArray& freeTextLower, const PromptListFilters& filters);
    // Pinned first, then by the sort's key; stable among ties.
    QList<IndexedPrompt> sort(const QList<IndexedPrompt>& rows, PromptSort sort);

    // The visible rows themselves (visiblePrompts gives their prompts).
    QList<IndexedPrompt> visibleRows(const PipelineInputs& inputs, const QList<IndexedPrompt>& allRows,
                                     const QList<IndexedPrompt>& trashedRows);
    // Whether the list for `next` is the list for `previous` narrowed by the search alone (more
    // typed: the same scope, filters and sort, every earlier tag term still there, and the earlier
    // free text inside the new one). Then refine() gives the same list as a full run.
    static bool narrows(const PipelineInputs& previous, const PipelineInputs& next);
    // Whether both inputs give the same list (they narrow each other: the searches differ at most
    // in spaces between words or in a tag term repeated).
    static bool sameList(const PipelineInputs& a, const PipelineInputs& b) {
        return narrows(a, b) && narrows(b, a);
    }
    // Whether both inputs order the same base set the same way (only the search or the filters
    // differ), so refine() over one's sorted base set gives the other's list.
    static bool sameBase(const PipelineInputs& a, const PipelineInputs& b) {
        return a.scope == b.scope && a.collectionID == b.collectionID && a.sort == b.sort &&
               a.promptIDsForCollection == b.promptIDsForCollection;
    }
    // Where each row's texts first hold the searched text, row by row.
    using MatchPositions = std::vector<qint32>;
    // Keeps the rows (already in order) that pass the search and filters of `inputs`. When given,
    // `matchedAt` receives where each kept row matched (left empty when not known), and a search
    // that extends the one `resumeAt` came from (extendsText) looks in each row only from there.
    QList<IndexedPrompt> refine(const QList<IndexedPrompt>& previousRows, const PipelineInputs& inputs,
                                const MatchPositions* resumeAt = nullptr,
                                MatchPositions* matchedAt = nullptr);
    // Whether `next` narrows `previous` with more free text typed at its end: each row's match for
    // `next` then lies no earlier than its match for `previous`.
    static bool extendsText(const PipelineInputs& previous, const PipelineInputs& next);
    // From this many rows on, a free-text search runs on several threads.
    static constexpr qsizetype kParallelSearchRows = 8192;
    // Rows a search thread takes at a time.
    static constexpr qsizetype kSearchSliceRows = 512;

    // A prompt as the lists hold it now, and whether it sits in the trashed list.
    struct CurrentRow {
        IndexedPrompt row;
        bool trashed = false;
    };
    // Brings an ordered list for `inputs` (its base set when `filtered` is false) up to date after
    // the prompts with these ids changed: their old rows leave, and those in `current` that belong
    // come back where the order puts them. Gives the same list as a full run, and the prompts
    // whose rows left or came.
    QList<const core::CachedPrompt*> replace(QList<IndexedPrompt>& rows, const QSet<qint64>& ids,
                                             const QList<CurrentRow>& current, const PipelineInputs& inputs,
                                             bool filtered);
    // Whether a comes before b in a list ordered by `sort`: pinned first, then the sort's key, then
    // as the live and trashed lists order them (most recently modified first, then entry order).
    bool before(const IndexedPrompt& a, const IndexedPrompt& b, PromptSort sort);
    static bool inBase(const PipelineInputs& inputs, const CurrentRow& current);

    // The recent scope always lists by recent use.
    static PromptSort effectiveSort(LibraryScope scope, PromptSort chosen) {
        return scope == LibraryScope::recent ? PromptSort::recentlyUsed : chosen;
    }

private:
    struct SortKey {
        bool pinned;
        qint64 key; // for an alphabetical sort: the title's place among the batch it was keyed in
        const QCollatorSortKey* title;
        quint64 titleBatch = 0; // that batch, 0 for a key made alone
    };
    SortKey sortKey(const IndexedPrompt& row, PromptSort sort);
    // The rows whose folded texts hold the needle, in order.
    static QList<IndexedPrompt> containing(const QList<IndexedPrompt>& rows, const QByteArray& needle,
                                           const MatchPositions* resumeAt, MatchPositions* matchedAt);
    static void searchRows(const QList<IndexedPrompt>& rows, const QByteArray& needle, qsizetype from,
                           qsizetype to, const MatchPositions* resumeAt, MatchPositions& matches);
    static bool keyBefore(const SortKey& a, const SortKey& b, PromptSort sort) {
        if (a.pinned != b.pinned)
            return a.pinned;
        if (sort == PromptSort::alphabetical) {
            // Places within one batch are in the keys' order (equal keys, equal places), so they
            // stand for the keys without reading them.
            if (a.titleBatch != 0 && a.titleBatch == b.titleBatch)
                return a.key < b.key;
            return a.title->compare(*b.title) < 0;
        }
        return a.key < b.key;
    }

    PromptSearchIndex& m_index;
};

} // namespace cadrel::app
