#include "app/library-model/VisiblePromptPipeline.h"

#include "app/common/Prefetch.h"
#include "app/common/SplitWork.h"
#include "core/models/TextRules.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace cadrel::app {
namespace {

using core::CachedPrompt;
using core::CachedPromptPtr;

// From this many rows on, an alphabetical sort waits for the title keys being made ahead.
constexpr qsizetype kAwaitTitleKeysRows = 1000;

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

// A search parsed and folded, as the rows are matched against it.
struct FoldedSearch {
    QStringList tagTerms;
    QString freeText;
    QByteArray freeTextUtf8;
};

// A key compares the search before it with the one after it a few times over, then searches: each
// is parsed and folded once, not at every turn (a pasted search may run to megabytes).
FoldedSearch foldedSearch(const QString& query) {
    thread_local std::array<std::pair<QString, FoldedSearch>, 2> recent;
    thread_local size_t next = 0;
    for (const auto& [seen, folded] : recent) {
        if (seen == query)
            return folded;
    }
    const ParsedSearch parsed = LibrarySearch::parseSearch(query);
    FoldedSearch folded{foldedTerms(parsed), core::TextRules::searchFolded(parsed.freeText), {}};
    folded.freeTextUtf8 = folded.freeText.toUtf8();
    recent[next] = {query, folded};
    next = (next + 1) % recent.size();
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

VisiblePromptPipeline::SortKey VisiblePromptPipeline::sortKey(const IndexedPrompt& in, PromptSort sort) {
    const PromptSearchIndex::Entry& e = *in.entry;
    SortKey key{in.prompt->pinned(), 0, nullptr};
    switch (sort) {
    case PromptSort::newest:
        key.key = -e.modifiedMs;
        break;
    case PromptSort::oldest:
        key.key = e.modifiedMs;
        break;
    case PromptSort::mostCopied:
        key.key = -in.prompt->copyCount();
        break;
    case PromptSort::recentlyUsed:
        // Never used counts as the distant past: after every used prompt.
        key.key = e.lastUsedMs ? -*e.lastUsedMs : std::numeric_limits<qint64>::max();
        break;
    case PromptSort::alphabetical:
        key.title = &m_index.titleKey(*in.prompt, *in.entry);
        key.key = e.titlePlace;
        key.titleBatch = e.titleBatch;
        break;
    }
    return key;
}

QList<IndexedPrompt> VisiblePromptPipeline::sort(const QList<IndexedPrompt>& input, PromptSort sort) {
    // One key per prompt up front, so the comparisons themselves do no work.
    struct Row {
        SortKey key;
        const IndexedPrompt* source;
    };
    // Many titles: the keys being made ahead are nearer their end than a start here would be.
    if (sort == PromptSort::alphabetical && input.size() >= kAwaitTitleKeysRows)
        m_index.awaitTitleKeys();
    std::vector<Row> rows;
    rows.reserve(input.size());
    for (const IndexedPrompt& in : input)
        rows.push_back({sortKey(in, sort), &in});
    std::stable_sort(rows.begin(), rows.end(),
                     [sort](const Row& a, const Row& b) { return keyBefore(a.key, b.key, sort); });
    QList<IndexedPrompt> list;
    list.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        list.append(*row.source);
    return list;
}

bool VisiblePromptPipeline::before(const IndexedPrompt& a, const IndexedPrompt& b, PromptSort sort) {
    const SortKey ka = sortKey(a, sort);
    const SortKey kb = sortKey(b, sort);
    if (keyBefore(ka, kb, sort))
        return true;
    if (keyBefore(kb, ka, sort))
        return false;
    const qint64 ma = a.prompt->localModifiedAt().toMSecsSinceEpoch();
    const qint64 mb = b.prompt->localModifiedAt().toMSecsSinceEpoch();
    if (ma != mb)
        return ma > mb;
    return a.prompt->persistentId() < b.prompt->persistentId();
}

bool VisiblePromptPipeline::inBase(const PipelineInputs& inputs, const CurrentRow& current) {
    const CachedPrompt& p = *current.row.prompt;
    if (inputs.collectionID)
        return !current.trashed && !p.archived() &&
               inputs.promptIDsForCollection.value(*inputs.collectionID).contains(p.id());
    if (inputs.scope == LibraryScope::trash)
        return current.trashed;
    return !current.trashed && inScope(inputs.scope, p);
}

QList<const CachedPrompt*> VisiblePromptPipeline::replace(QList<IndexedPrompt>& rows, const QSet<qint64>& ids,
                                                          const QList<CurrentRow>& current,
                                                          const PipelineInputs& inputs, bool filtered) {
    // The saved prompts are few and the rows many: rows are told apart by their object, and only
    // a prompt no list holds any more (deleted, or its object now under another id) is looked for
    // by id, which reads every row's prompt.
    QList<const CachedPrompt*> moved;
    for (const CurrentRow& c : current)
        moved.append(c.row.prompt.get());
    std::vector<qint64> goneIds;
    for (qint64 id : ids) {
        if (std::none_of(current.cbegin(), current.cend(),
                         [id](const CurrentRow& c) { return c.row.prompt->id() == id; }))
            goneIds.push_back(id);
    }
    rows.removeIf([&](const IndexedPrompt& row) {
        const CachedPrompt* p = row.prompt.get();
        if (moved.contains(p))
            return true;
        if (goneIds.empty() || std::find(goneIds.cbegin(), goneIds.cend(), p->id()) == goneIds.cend())
            return false;
        moved.append(p);
        return true;
    });
    const FoldedSearch search = foldedSearch(inputs.searchQuery);
    const QStringList& foldedTagTerms = search.tagTerms;
    const QByteArray& freeTextLower = search.freeTextUtf8;
    const PromptSort order = effectiveSort(inputs.scope, inputs.sort);
    for (const CurrentRow& c : current) {
        if (!inBase(inputs, c) ||
            (filtered && !applyFilters(c.row, foldedTagTerms, freeTextLower, inputs.filters)))
            continue;
        const auto at = std::lower_bound(
            rows.cbegin(), rows.cend(), c.row,
            [&](const IndexedPrompt& row, const IndexedPrompt& key) { return before(row, key, order); });
        rows.insert(at - rows.cbegin(), c.row);
    }
    return moved;
}

QList<IndexedPrompt> VisiblePromptPipeline::refine(const QList<IndexedPrompt>& rows,
                                                   const PipelineInputs& inputs,
                                                   const MatchPositions* resumeAt,
                                                   MatchPositions* matchedAt) {
    if (matchedAt)
        matchedAt->clear();
    const FoldedSearch search = foldedSearch(inputs.searchQuery);
    const QStringList& foldedTagTerms = search.tagTerms;
    const QByteArray& freeTextLower = search.freeTextUtf8;
    const bool textOnly = foldedTagTerms.isEmpty() && !inputs.filters.isActive();
    if (textOnly && freeTextLower.isEmpty())
        return rows;
    QList<IndexedPrompt> kept = rows;
    if (freeTextLower.isEmpty() || rows.size() < kParallelSearchRows) {
        kept.removeIf([&](const IndexedPrompt& row) {
            return !applyFilters(row, foldedTagTerms, freeTextLower, inputs.filters);
        });
        return kept;
    }
    // Everything but the text here (a filter may read the store), then the byte searches of the
    // texts, which only read the index, spread over the processor's cores. Without tag terms or
    // filters every row goes to the search as it is: no copy of the list first, and where each row
    // matched is kept for the next key (a text with NULs is searched field by field instead).
    if (textOnly && !freeTextLower.contains('\0')) {
        const bool resume = resumeAt && qsizetype(resumeAt->size()) == rows.size();
        return containing(rows, freeTextLower, resume ? resumeAt : nullptr, matchedAt);
    }
    kept.removeIf(
        [&](const IndexedPrompt& row) { return !applyFilters(row, foldedTagTerms, {}, inputs.filters); });
    return containing(kept, freeTextLower, nullptr, nullptr);
}

QList<IndexedPrompt> VisiblePromptPipeline::containing(const QList<IndexedPrompt>& rows,
                                                       const QByteArray& needle,
                                                       const MatchPositions* resumeAt,
                                                       MatchPositions* matchedAt) {
    // -1 where a row does not match; where it does, its first match (or 0 when not asked for).
    MatchPositions matches(size_t(rows.size()));
    const bool positions = matchedAt != nullptr;
    const MatchPositions* resume = positions ? resumeAt : nullptr;
    SplitWork::run(rows.size(), 8, kSearchSliceRows, [&](qsizetype from, qsizetype to) {
        searchRows(rows, needle, from, to, resume, matches);
    });
    // Every row kept (a short search): the list is shared, not copied.
    if (std::find(matches.cbegin(), matches.cend(), -1) == matches.cend()) {
        if (positions)
            *matchedAt = std::move(matches);
        return rows;
    }
    QList<IndexedPrompt> kept;
    kept.reserve(rows.size());
    if (positions)
        matchedAt->reserve(matches.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qsizetype ahead = i + Prefetch::kRowsAhead;
        if (ahead < rows.size() && matches[size_t(ahead)] >= 0)
            Prefetch::useCount(rows.at(ahead).prompt);
        if (matches[size_t(i)] < 0)
            continue;
        kept.append(rows.at(i));
        if (positions)
            matchedAt->push_back(matches[size_t(i)]);
    }
    return kept;
}

void VisiblePromptPipeline::searchRows(const QList<IndexedPrompt>& rows, const QByteArray& needle,
                                       qsizetype from, qsizetype to, const MatchPositions* resumeAt,
                                       MatchPositions& matches) {
    if (!resumeAt && needle.contains('\0')) {
        for (qsizetype i = from; i < to; ++i)
            matches[size_t(i)] = PromptSearchIndex::containsLowered(*rows.at(i).entry, needle) ? 0 : -1;
        return;
    }
    // Each row costs a wait for its entry and then for its text far more than the search itself
    // when a match is found at once: entries are asked for some rows ahead, and texts half as far
    // (reading where a text lies needs its entry there already).
    constexpr qsizetype kTextsAhead = Prefetch::kRowsAhead / 2;
    for (qsizetype i = from; i < std::min(from + kTextsAhead, to); ++i)
        Prefetch::line(rows.at(i).entry);
    for (qsizetype i = from; i < to; ++i) {
        if (i + Prefetch::kRowsAhead < to)
            Prefetch::line(rows.at(i + Prefetch::kRowsAhead).entry);
        if (i + kTextsAhead < to) {
            const qint32 at = resumeAt ? (*resumeAt)[size_t(i + kTextsAhead)] : 0;
            if (const char* bytes = rows.at(i + kTextsAhead).entry->folded.bytes)
                Prefetch::line(bytes + std::max(at, 0));
        }
        const qint32 start = resumeAt ? (*resumeAt)[size_t(i)] : 0;
        matches[size_t(i)] = PromptSearchIndex::findLowered(*rows.at(i).entry, needle, start);
    }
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

bool VisiblePromptPipeline::extendsText(const PipelineInputs& previous, const PipelineInputs& next) {
    if (!narrows(previous, next))
        return false;
    return foldedSearch(next.searchQuery).freeText.startsWith(foldedSearch(previous.searchQuery).freeText);
}

bool VisiblePromptPipeline::narrows(const PipelineInputs& previous, const PipelineInputs& next) {
    if (previous.scope != next.scope || previous.collectionID != next.collectionID ||
        previous.filters != next.filters || previous.sort != next.sort ||
        previous.promptIDsForCollection != next.promptIDsForCollection)
        return false;
    const FoldedSearch before = foldedSearch(previous.searchQuery);
    const FoldedSearch after = foldedSearch(next.searchQuery);
    for (const QString& term : before.tagTerms) {
        if (!after.tagTerms.contains(term))
            return false;
    }
    return after.freeText.contains(before.freeText);
}

} // namespace cadrel::app
