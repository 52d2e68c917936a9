#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

// The order of the library window's prompt list (pinned prompts always come first).
enum class PromptSort { newest, oldest, mostCopied, recentlyUsed, alphabetical };

namespace PromptSorts {
const QList<PromptSort>& allCases();
QString rawValue(PromptSort sort);
inline QString id(PromptSort sort) {
    return rawValue(sort);
}
// Exact, case-sensitive match of the raw value.
std::optional<PromptSort> fromRawValue(const QString& raw);
QString label(PromptSort sort);
QString sfSymbol(PromptSort sort);
} // namespace PromptSorts

} // namespace cadrel::app
