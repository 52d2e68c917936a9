#include "app/common/PromptSearchIndex.h"

#include "core/models/PromptParsing.h"

#include <string.h>

namespace cadrel::app {

PromptSearchIndex::PromptSearchIndex() {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

PromptSearchIndex::Entry& PromptSearchIndex::entry(const core::CachedPrompt& prompt) {
    auto it = m_entries.find(prompt.id());
    if (it != m_entries.end())
        return it->second;
    Entry e;
    e.lowerTitle = prompt.title().toLower().toUtf8();
    e.lowerDescription = prompt.promptDescription().value_or(QString()).toLower().toUtf8();
    e.lowerText = prompt.promptText().toLower().toUtf8();
    e.modifiedMs = prompt.localModifiedAt().toMSecsSinceEpoch();
    if (prompt.lastUsedAt())
        e.lastUsedMs = prompt.lastUsedAt()->toMSecsSinceEpoch();
    e.tags = prompt.tags();
    e.foldedTags.reserve(e.tags.size());
    for (const QString& tag : std::as_const(e.tags))
        e.foldedTags.append(tag.toCaseFolded());
    return m_entries.emplace(prompt.id(), std::move(e)).first->second;
}

int PromptSearchIndex::variableCount(const core::CachedPrompt& prompt, Entry& e) {
    if (e.variableCount < 0)
        e.variableCount = int(core::PromptParsing::variableNames(prompt.promptText()).size());
    return e.variableCount;
}

const QCollatorSortKey& PromptSearchIndex::titleKey(const core::CachedPrompt& prompt, Entry& e) {
    if (!e.titleKey)
        // Folded first: the C locale's collator does not honour case insensitivity by itself.
        e.titleKey = m_collator.sortKey(prompt.title().toCaseFolded());
    return *e.titleKey;
}

namespace {
bool contains(const QByteArray& haystack, const QByteArray& needle) {
    return memmem(haystack.constData(), size_t(haystack.size()), needle.constData(), size_t(needle.size())) !=
           nullptr;
}
} // namespace

bool PromptSearchIndex::containsLowered(const Entry& e, const QByteArray& needle) {
    return contains(e.lowerTitle, needle) || contains(e.lowerDescription, needle) ||
           contains(e.lowerText, needle);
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
