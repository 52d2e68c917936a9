#pragma once

#include "app/common/PromptSearchIndex.h"
#include "core/store/CachedPrompt.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// What the Quick Panel's ranking reads of one prompt: the library index's texts, lower-cased once
// per stored change rather than on every keystroke, and the fields that weigh in the score. Texts
// are UTF-8: a byte search finds exactly the substrings a search of the lower-cased strings would.
struct QuickPanelFoldedPrompt {
    qint64 id = 0;
    // Views into the index's buffer, which `folded` keeps alive.
    QByteArrayView title;
    QByteArrayView description;
    QByteArrayView text;
    FoldedText folded;
    QStringList foldedTags; // case-folded, for tag terms that ignore case
    bool favorite = false;
    bool pinned = false;
    std::optional<qint64> lastUsedMs;
    qint64 copyCount = 0;
    double popularity = 0; // QuickPanelSearch::popularityScore(copyCount)
    qint64 modifiedMs = 0;

    static QuickPanelFoldedPrompt from(const core::CachedPrompt& prompt,
                                       const PromptSearchIndex::Entry& entry);
};

} // namespace cadrel::app
