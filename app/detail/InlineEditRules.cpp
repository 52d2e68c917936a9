/*
 * Decides whether closing an inline editor writes anything, by comparing the draft with the stored
 * value; none means leave the prompt alone.
 */
#include "app/detail/InlineEditRules.h"

#include "core/models/TextRules.h"
#include "theme/LongLineBreaks.h"

namespace cadrel::app::InlineEditRules {

std::optional<QString> committedTitle(const QString& draft, const QString& current) {
    const QString title = core::TextRules::trimHorizontal(draft);
    if (title.isEmpty() || title == current)
        return std::nullopt;
    return title;
}

std::optional<DescriptionChange> committedDescription(const QString& draft,
                                                      const std::optional<QString>& current) {
    const QString text = core::TextRules::trimHorizontal(draft);
    const QString stored = current.value_or(QString());
    // The second comparison covers stored line breaks that the editor changed on loading, which
    // are not the user's edit.
    if (text == stored || text == theme::LongLineBreaks::withNewlines(stored))
        return std::nullopt;
    // Clearing an existing description is a change: the outer optional is set and the inner value
    // is absent.
    return DescriptionChange{text.isEmpty() ? std::nullopt : std::optional<QString>(text)};
}

std::optional<QString> committedBody(const QString& draft, const QString& current) {
    if (draft == current || draft == theme::LongLineBreaks::withNewlines(current))
        return std::nullopt;
    return draft;
}

} // namespace cadrel::app::InlineEditRules
