#pragma once

#include "core/ai/SuggestImprovementsResult.h"

#include <QString>

#include <optional>

namespace cadrel::app {

// What the suggestions panel shows of one answer, worked out apart from its widgets.
struct SuggestionSections {
    bool noChanges = false;
    bool issues = false;
    bool suggestions = false;
    bool improved = false;
    // The rewritten text says nothing new: equal to the original once both ends are trimmed.
    bool identicalToOriginal = false;
    // "(N requests left this hour)" when the answer gives a count.
    std::optional<QString> remaining;

    static SuggestionSections of(const core::SuggestImprovementsResult& result,
                                 const QString& originalPrompt);

    static QString remainingText(qint64 count);
    // Equal after whitespace and line breaks are trimmed from both ends; exact otherwise.
    static bool sameText(const QString& improved, const QString& original);
};

} // namespace cadrel::app
