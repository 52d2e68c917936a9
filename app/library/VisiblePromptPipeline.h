#pragma once

#include "app/library/LibraryScope.h"
#include "app/library/LibrarySearch.h"
#include "app/library/PromptListFilters.h"
#include "app/library/PromptSort.h"
#include "core/store/CachedPrompt.h"

#include <QHash>
#include <QList>

#include <optional>

namespace cadrel::app {

class PromptSearchIndex;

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

    // allPrompts and trashedPrompts are the two live queries, most recently modified first.
    QList<core::CachedPromptPtr> visiblePrompts(const PipelineInputs& inputs,
                                                const QList<core::CachedPromptPtr>& allPrompts,
                                                const QList<core::CachedPromptPtr>& trashedPrompts);

    static QList<core::CachedPromptPtr> scopedPrompts(const PipelineInputs& inputs,
                                                      const QList<core::CachedPromptPtr>& allPrompts,
                                                      const QList<core::CachedPromptPtr>& trashedPrompts);
    // freeTextLower: the parsed free text, lower-cased.
    bool applyFilters(const core::CachedPrompt& prompt, const ParsedSearch& search,
                      const QString& freeTextLower, const PromptListFilters& filters);
    bool areInIncreasingOrder(const core::CachedPrompt& a, const core::CachedPrompt& b, PromptSort sort);

    // The recent scope always lists by recent use.
    static PromptSort effectiveSort(LibraryScope scope, PromptSort chosen) {
        return scope == LibraryScope::recent ? PromptSort::recentlyUsed : chosen;
    }

private:
    PromptSearchIndex& m_index;
};

} // namespace cadrel::app
