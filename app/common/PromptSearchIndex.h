#pragma once

#include "core/store/CachedPrompt.h"
#include "core/store/StoreChanges.h"

#include <QByteArray>
#include <QCollator>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_map>

namespace cadrel::app {

// What the prompt list derives from each cached prompt (lower-cased texts, decoded tags, variable
// count, title sort key), computed once per stored change of the prompt rather than on every
// keystroke or paint. Entries are dropped by apply() for the prompts a save touched.
class PromptSearchIndex {
public:
    struct Entry {
        // Lower-cased, as UTF-8: a byte search finds exactly the substrings a text search would.
        QByteArray lowerTitle;
        QByteArray lowerDescription;
        QByteArray lowerText;
        QStringList tags;       // stored order and spelling
        QStringList foldedTags; // case-folded, for comparisons that ignore case
        int variableCount = -1; // distinct {{variable}} names of the text; -1 until first asked
        qint64 modifiedMs = 0;  // localModifiedAt
        std::optional<qint64> lastUsedMs;
        std::optional<QCollatorSortKey> titleKey;
        // The list row's height, measured once rather than on every list rebuild; -1 until then.
        int rowHeight = -1;
    };

    PromptSearchIndex();

    // Entries stay valid until apply() or clear() drops them.
    Entry& entry(const core::CachedPrompt& prompt);
    int variableCount(const core::CachedPrompt& prompt) { return variableCount(prompt, entry(prompt)); }
    int variableCount(const core::CachedPrompt& prompt, Entry& entry);
    const QCollatorSortKey& titleKey(const core::CachedPrompt& prompt, Entry& entry);

    void apply(const core::StoreChanges& changes);

    // Whether the lower-cased needle (UTF-8) occurs in the prompt's lower-cased title, description
    // or text.
    static bool containsLowered(const Entry& entry, const QByteArray& needle);
    void clear() { m_entries.clear(); }

private:
    std::unordered_map<qint64, Entry> m_entries;
    QCollator m_collator;
};

// A cached prompt with its index entry, so the list can be filtered and ordered per keystroke
// without looking entries up.
struct IndexedPrompt {
    core::CachedPromptPtr prompt;
    PromptSearchIndex::Entry* entry = nullptr;
};

} // namespace cadrel::app
