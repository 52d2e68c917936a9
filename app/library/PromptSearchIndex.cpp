/*
 * Lazily built cache of values derived from prompts, keyed by prompt id. A lookup builds the
 * lower-cased texts and folded tags at once, while the variable count and the title key wait until
 * first asked for. A cached entry is never compared with its prompt, so apply() has to run for
 * each store change before the next lookup.
 */
#include "app/library/PromptSearchIndex.h"

#include "core/models/PromptParsing.h"

namespace cadrel::app {

PromptSearchIndex::PromptSearchIndex() {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

PromptSearchIndex::Entry& PromptSearchIndex::entry(const core::CachedPrompt& prompt) {
    auto it = m_entries.find(prompt.id());
    if (it != m_entries.end())
        return it->second;
    Entry e;
    e.lowerTitle = prompt.title().toLower();
    e.lowerDescription = prompt.promptDescription().value_or(QString()).toLower();
    e.lowerText = prompt.promptText().toLower();
    e.tags = prompt.tags();
    e.foldedTags.reserve(e.tags.size());
    for (const QString& tag : std::as_const(e.tags))
        e.foldedTags.append(tag.toCaseFolded());
    // Map nodes stay put when others are inserted, so a comparison can hold the title keys of two
    // prompts at once.
    return m_entries.emplace(prompt.id(), std::move(e)).first->second;
}

int PromptSearchIndex::variableCount(const core::CachedPrompt& prompt) {
    Entry& e = entry(prompt);
    // A text without variables stores 0, so it isn't parsed again.
    if (e.variableCount < 0)
        e.variableCount = int(core::PromptParsing::variableNames(prompt.promptText()).size());
    return e.variableCount;
}

const QCollatorSortKey& PromptSearchIndex::titleKey(const core::CachedPrompt& prompt) {
    Entry& e = entry(prompt);
    if (!e.titleKey)
        // Folded first: the C locale's collator does not honour case insensitivity by itself.
        e.titleKey = m_collator.sortKey(prompt.title().toCaseFolded());
    return *e.titleKey;
}

void PromptSearchIndex::apply(const core::StoreChanges& changes) {
    if (changes.cleared) {
        clear();
        return;
    }
    for (const auto* ids : {&changes.prompts.inserted, &changes.prompts.updated, &changes.prompts.deleted}) {
        for (qint64 id : *ids)
            m_entries.erase(id);
    }
}

} // namespace cadrel::app
