#pragma once

#include "core/store/CachedPrompt.h"
#include "core/store/StoreChanges.h"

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
        QString lowerTitle;
        QString lowerDescription;
        QString lowerText;
        QStringList tags;       // stored order and spelling
        QStringList foldedTags; // case-folded, for comparisons that ignore case
        int variableCount = -1; // distinct {{variable}} names of the text; -1 until first asked
        std::optional<QCollatorSortKey> titleKey;
    };

    PromptSearchIndex();

    // Entries stay valid until apply() or clear() drops them.
    Entry& entry(const core::CachedPrompt& prompt);
    int variableCount(const core::CachedPrompt& prompt);
    const QCollatorSortKey& titleKey(const core::CachedPrompt& prompt);

    void apply(const core::StoreChanges& changes);
    void clear() { m_entries.clear(); }

private:
    std::unordered_map<qint64, Entry> m_entries;
    QCollator m_collator;
};

} // namespace cadrel::app
