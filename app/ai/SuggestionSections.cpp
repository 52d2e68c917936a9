/*
 * Boils one answer and the prompt it belongs to down to flags and a ready-made counter text, with
 * no state kept between calls.
 */
#include "app/ai/SuggestionSections.h"

namespace cadrel::app {

SuggestionSections SuggestionSections::of(const core::SuggestImprovementsResult& result,
                                          const QString& originalPrompt) {
    SuggestionSections sections;
    sections.noChanges = result.noChangesNeeded.value_or(false);
    sections.issues = result.issues && !result.issues->isEmpty();
    sections.suggestions = result.suggestions && !result.suggestions->isEmpty();
    // A text of spaces still counts as a rewrite.
    sections.improved = result.improved && !result.improved->isEmpty();
    // Short-circuits on `improved`, so an empty optional is not dereferenced here. A rewrite "Hi "
    // of the prompt "Hi" counts as identical.
    sections.identicalToOriginal = sections.improved && sameText(*result.improved, originalPrompt);
    if (result.remaining)
        sections.remaining = remainingText(*result.remaining);
    return sections;
}

QString SuggestionSections::remainingText(qint64 count) {
    // A count of 1 gives "(1 request left this hour)"; 0 and 5 take the plural s.
    return QStringLiteral("(%1 request%2 left this hour)")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

bool SuggestionSections::sameText(const QString& improved, const QString& original) {
    return improved.trimmed() == original.trimmed();
}

} // namespace cadrel::app
