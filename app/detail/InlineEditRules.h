#pragma once

#include <QString>

#include <optional>

namespace cadrel::app {

// What committing an inline title, description or body editor writes. Blanks are spaces and
// tabs only: line breaks stay.
namespace InlineEditRules {

// The new title, or none when nothing is written (blank, or equal to the current title).
std::optional<QString> committedTitle(const QString& draft, const QString& current);

// The description to store: the trimmed draft, absent when it is empty.
struct DescriptionChange {
    std::optional<QString> value;
};
// None when the trimmed draft equals the current description (absent counting as ""), exactly or
// as the editor took it in, as for the body.
std::optional<DescriptionChange> committedDescription(const QString& draft,
                                                      const std::optional<QString>& current);

// The new body, or none when the draft equals the current text exactly or as the editor took it in
// (a stored CR LF is one line break there): opening and closing the editor changes nothing.
std::optional<QString> committedBody(const QString& draft, const QString& current);

} // namespace InlineEditRules
} // namespace cadrel::app
