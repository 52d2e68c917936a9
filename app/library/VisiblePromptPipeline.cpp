/*
 * Turns the cached prompts into the list shown: scopedPrompts() picks the base set, applyFilters()
 * drops what fails the search or a filter, and a stable sort orders the rest. Derived texts,
 * variable counts and title keys come from the shared index, which fills itself during filtering
 * and sorting. The index must therefore be told of store changes before a run, or the run works
 * from old values.
 */
#include "app/library/VisiblePromptPipeline.h"

#include "app/library/PromptSearchIndex.h"

#include <QSet>

#include <algorithm>

namespace cadrel::app {
namespace {

using core::CachedPrompt;
using core::CachedPromptPtr;

// Drafts are left out of `all` but can still appear in the recent, favorites, pinned, shared and
// withVariables scopes. Archived prompts show only in their own scope.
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
    // scopedPrompts() answers this scope from the trashed list before asking here.
    case LibraryScope::trash:
        return true;
    }
    return false;
}

bool hasTag(const PromptSearchIndex::Entry& entry, const QString& foldedTerm) {
    return entry.foldedTags.contains(foldedTerm);
}

} // namespace

QList<CachedPromptPtr> VisiblePromptPipeline::scopedPrompts(const PipelineInputs& inputs,
                                                            const QList<CachedPromptPtr>& allPrompts,
                                                            const QList<CachedPromptPtr>& trashedPrompts) {
    QList<CachedPromptPtr> base;
    // A collection overrides the scope, even trash. The result follows the order of allPrompts,
    // not that of the collection's ids, and ids without a live prompt are ignored.
    if (inputs.collectionID) {
        const QList<qint64> ids = inputs.promptIDsForCollection.value(*inputs.collectionID);
        // A set keeps the membership test cheap for each prompt of the library.
        const QSet<qint64> members(ids.cbegin(), ids.cend());
        for (const CachedPromptPtr& p : allPrompts) {
            if (!p->archived() && members.contains(p->id()))
                base.append(p);
        }
        return base;
    }
    if (inputs.scope == LibraryScope::trash)
        return trashedPrompts;
    base.reserve(allPrompts.size());
    for (const CachedPromptPtr& p : allPrompts) {
        if (inScope(inputs.scope, *p))
            base.append(p);
    }
    return base;
}

bool VisiblePromptPipeline::applyFilters(const CachedPrompt& p, const ParsedSearch& search,
                                         const QString& freeTextLower, const PromptListFilters& filters) {
    // Every tag term must match a whole tag, ignoring case: the term `work` does not find the tag
    // `homework`.
    if (!search.tagTerms.isEmpty()) {
        const PromptSearchIndex::Entry& e = m_index.entry(p);
        for (const QString& term : search.tagTerms) {
            if (!hasTag(e, term.toCaseFolded()))
                return false;
        }
    }
    if (filters.favoritesOnly && !p.favorite())
        return false;
    if (filters.sharedOnly && !p.shareToken().has_value())
        return false;
    if (filters.draftsOnly && !p.isDraft())
        return false;
    // The text decides here, not the stored flag (which the withVariables scope uses).
    if (filters.hasVariables && m_index.variableCount(p) == 0)
        return false;
    if (filters.outputType && p.outputType() != *filters.outputType)
        return false;
    if (filters.model && p.model() != filters.model)
        return false;
    // Returning here spares building an index entry when neither tags nor text are searched.
    if (freeTextLower.isEmpty())
        return true;
    const PromptSearchIndex::Entry& e = m_index.entry(p);
    // The free text is matched as one run of characters, so `red car` does not find `car, red`.
    return e.lowerTitle.contains(freeTextLower) || e.lowerDescription.contains(freeTextLower) ||
           e.lowerText.contains(freeTextLower);
}

bool VisiblePromptPipeline::areInIncreasingOrder(const CachedPrompt& a, const CachedPrompt& b,
                                                 PromptSort sort) {
    // Pinned prompts lead under every sort, before its own criterion is looked at.
    if (a.pinned() != b.pinned())
        return a.pinned();
    switch (sort) {
    case PromptSort::newest:
        return a.localModifiedAt() > b.localModifiedAt();
    case PromptSort::oldest:
        return a.localModifiedAt() < b.localModifiedAt();
    case PromptSort::mostCopied:
        return a.copyCount() > b.copyCount();
    case PromptSort::recentlyUsed: {
        // Never-used prompts go last. Two of them compare as equal, since `a` returns false in
        // either order, which the sort needs for a consistent ordering.
        if (!a.lastUsedAt())
            return false;
        if (!b.lastUsedAt())
            return true;
        return *a.lastUsedAt() > *b.lastUsedAt();
    }
    case PromptSort::alphabetical:
        return m_index.titleKey(a).compare(m_index.titleKey(b)) < 0;
    }
    return false;
}

QList<CachedPromptPtr> VisiblePromptPipeline::visiblePrompts(const PipelineInputs& inputs,
                                                             const QList<CachedPromptPtr>& allPrompts,
                                                             const QList<CachedPromptPtr>& trashedPrompts) {
    const ParsedSearch search = LibrarySearch::parseSearch(inputs.searchQuery);
    const QString freeTextLower = search.freeText.toLower();
    QList<CachedPromptPtr> list = scopedPrompts(inputs, allPrompts, trashedPrompts);
    // Filtering first means title keys are made only for prompts that remain.
    list.removeIf(
        [&](const CachedPromptPtr& p) { return !applyFilters(*p, search, freeTextLower, inputs.filters); });
    const PromptSort sort = effectiveSort(inputs.scope, inputs.sort);
    // Ties keep the order of the input, most recently modified first. With recentlyUsed, a pinned
    // prompt never used comes first, then one used at 10:00, then one used at 9:00, then the
    // unpinned never-used ones.
    std::stable_sort(list.begin(), list.end(), [&](const CachedPromptPtr& a, const CachedPromptPtr& b) {
        return areInIncreasingOrder(*a, *b, sort);
    });
    return list;
}

} // namespace cadrel::app
