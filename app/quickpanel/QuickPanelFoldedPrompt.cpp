/*
 * Joins one cached prompt with its search index entry into the flat record that the ranker scans,
 * so scoring needs neither of them again.
 */
#include "app/quickpanel/QuickPanelFoldedPrompt.h"

#include "app/quickpanel/QuickPanelSearch.h"

namespace cadrel::app {

QuickPanelFoldedPrompt QuickPanelFoldedPrompt::from(const core::CachedPrompt& prompt,
                                                    const PromptSearchIndex::Entry& entry) {
    QuickPanelFoldedPrompt folded;
    folded.id = prompt.id();
    folded.folded = entry.folded;
    folded.title = entry.folded.title();
    folded.description = entry.folded.description();
    folded.text = entry.folded.text();
    folded.foldedTags = entry.foldedTags;
    folded.favorite = prompt.favorite();
    folded.pinned = prompt.pinned();
    folded.lastUsedMs = entry.lastUsedMs;
    folded.copyCount = prompt.copyCount();
    // Worked out once per rebuild, since the ranker adds it to the prompt's score for each query.
    folded.popularity = QuickPanelSearch::popularityScore(folded.copyCount);
    folded.modifiedMs = entry.modifiedMs;
    return folded;
}

} // namespace cadrel::app
