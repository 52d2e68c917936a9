#include "app/library-model/VisiblePromptPipeline.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace cadrel::app {
namespace {

using core::CachedPrompt;
using core::CachedPromptPtr;

bool inScope(LibraryScope scope, const CachedPrompt& p) {
    switch (scope) {
    case LibraryScope::all:
        return !p.archived() && !p.isDraft();
    case LibraryScope::recent:
        return p.lastUsedAt().has_value() && !p.archived();
    case LibraryScope::favorites:
        return p.favorite() && !p.archived();
    case LibraryScope::pinned:
        return p.pinned() && !p.archived();
    case LibraryScope::shared:
        return p.shareToken().has_value() && !p.archived();
    case LibraryScope::withVariables:
        return p.hasVariables() && !p.archived();
    case LibraryScope::drafts:
        return p.isDraft() && !p.archived();
    case LibraryScope::archived:
        return p.archived();
    case LibraryScope::trash:
        return true;
    }
    return false;
}

QStringList foldedTerms(const ParsedSearch& search) {
    QStringList folded;
    folded.reserve(search.tagTerms.size());
    for (const QString& term : search.tagTerms)
        folded.append(term.toCaseFolded());
    return folded;
}

} // namespace

QList<IndexedPrompt> VisiblePromptPipeline::scopedPrompts(const PipelineInputs& inputs,
                                                          const QList<IndexedPrompt>& allRows,
                                                          const QList<IndexedPrompt>& trashedRows) {
    QList<IndexedPrompt> base;
    if (inputs.collectionID) {
        const QList<qint64> ids = inputs.promptIDsForCollection.value(*inputs.collectionID);
        const QSet<qint64> members(ids.cbegin(), ids.cend());
        for (const IndexedPrompt& row : allRows) {
            if (!row.prompt->archived() && members.contains(row.prompt->id()))
                base.append(row);
        }
        return base;
    }
    if (inputs.scope == LibraryScope::trash)
        return trashedRows;
    base.reserve(allRows.size());
    for (const IndexedPrompt& row : allRows) {
        if (inScope(inputs.scope, *row.prompt))
            base.append(row);
    }
    return base;
}

bool VisiblePromptPipeline::applyFilters(const IndexedPrompt& row, const QStringList& foldedTagTerms,
                                         const QByteArray& freeTextLower, const PromptListFilters& filters) {
    const CachedPrompt& p = *row.prompt;
    for (const QString& term : foldedTagTerms) {
        // Whole tags, ignoring case without a locale.
        if (!row.entry->foldedTags.contains(term))
            return false;
    }
    if (filters.favoritesOnly && !p.favorite())
        return false;
    if (filters.sharedOnly && !p.shareToken().has_value())
        return false;
    if (filters.draftsOnly && !p.isDraft())
        return false;
    // The text decides here, not the stored flag (which the withVariables scope uses).
    if (filters.hasVariables && m_index.variableCount(p, *row.entry) == 0)
        return false;
    if (filters.outputType && p.outputType() != *filters.outputType)
        return false;
    if (filters.model && p.model() != filters.model)
        return false;
    return freeTextLower.isEmpty() || PromptSearchIndex::containsLowered(*row.entry, freeTextLower);
}

QList<IndexedPrompt> VisiblePromptPipeline::sort(const QList<IndexedPrompt>& input, PromptSort sort) {
    // One key per prompt up front, so the comparisons themselves do no work.
    struct Row {
        bool pinned;
        qint64 key;
        const QCollatorSortKey* title;
        const IndexedPrompt* source;
    };
    std::vector<Row> rows;
    rows.reserve(input.size());
    for (const IndexedPrompt& in : input) {
        const PromptSearchIndex::Entry& e = *in.entry;
        Row row{in.prompt->pinned(), 0, nullptr, &in};
        switch (sort) {
        case PromptSort::newest:
            row.key = -e.modifiedMs;
            break;
        case PromptSort::oldest:
            row.key = e.modifiedMs;
            break;
        case PromptSort::mostCopied:
            row.key = -in.prompt->copyCount();
            break;
        case PromptSort::recentlyUsed:
            // Never used counts as the distant past: after every used prompt.
            row.key = e.lastUsedMs ? -*e.lastUsedMs : std::numeric_limits<qint64>::max();
            break;
        case PromptSort::alphabetical:
            row.title = &m_index.titleKey(*in.prompt, *in.entry);
            break;
        }
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [sort](const Row& a, const Row& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        if (sort == PromptSort::alphabetical)
            return a.title->compare(*b.title) < 0;
        return a.key < b.key;
    });
    QList<IndexedPrompt> list;
    list.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        list.append(*row.source);
    return list;
}

QList<IndexedPrompt> VisiblePromptPipeline::refine(const QList<IndexedPrompt>& rows,
                                                   const PipelineInputs& inputs) {
    const ParsedSearch search = LibrarySearch::parseSearch(inputs.searchQuery);
    const QStringList foldedTagTerms = foldedTerms(search);
    const QByteArray freeTextLower = search.freeText.toLower().toUtf8();
    QList<IndexedPrompt> kept = rows;
    kept.removeIf([&](const IndexedPrompt& row) {
        return !applyFilters(row, foldedTagTerms, freeTextLower, inputs.filters);
    });
    return kept;
}

QList<IndexedPrompt> VisiblePromptPipeline::visibleRows(const PipelineInputs& inputs,
                                                        const QList<IndexedPrompt>& allRows,
                                                        const QList<IndexedPrompt>& trashedRows) {
    return sort(refine(scopedPrompts(inputs, allRows, trashedRows), inputs),
                effectiveSort(inputs.scope, inputs.sort));
}

QList<CachedPromptPtr> VisiblePromptPipeline::visiblePrompts(const PipelineInputs& inputs,
                                                             const QList<IndexedPrompt>& allRows,
                                                             const QList<IndexedPrompt>& trashedRows) {
    QList<CachedPromptPtr> prompts;
    for (const IndexedPrompt& row : visibleRows(inputs, allRows, trashedRows))
        prompts.append(row.prompt);
    return prompts;
}

bool VisiblePromptPipeline::narrows(const PipelineInputs& previous, const PipelineInputs& next) {
    if (previous.scope != next.scope || previous.collectionID != next.collectionID ||
        previous.filters != next.filters || previous.sort != next.sort ||
        previous.promptIDsForCollection != next.promptIDsForCollection)
        return false;
    const ParsedSearch before = LibrarySearch::parseSearch(previous.searchQuery);
    const ParsedSearch after = LibrarySearch::parseSearch(next.searchQuery);
    const QStringList newTerms = foldedTerms(after);
    for (const QString& term : foldedTerms(before)) {
        if (!newTerms.contains(term))
            return false;
    }
    return after.freeText.toLower().contains(before.freeText.toLower());
}

} // namespace cadrel::app
