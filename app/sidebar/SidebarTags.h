#pragma once

#include "core/store/CachedPrompt.h"

#include <QList>
#include <QStringList>

// The tag chips of the sidebar.
namespace cadrel::app::SidebarTags {

inline constexpr int maximumChips = 20;

// The distinct tags of the prompts in their order (most recently modified first), each tag in the
// spelling of its first occurrence, compared without case; at most `limit` of them.
QStringList recentTags(const QList<core::CachedPromptPtr>& prompts, int limit = maximumChips);
// A chip is active when the search text, trimmed of spaces and tabs, is "#" and the tag, in any case.
bool isActive(const QString& tag, const QString& activeSearchQuery);
QString tooltip(const QString& tag, bool active);
QString label(const QString& tag);

} // namespace cadrel::app::SidebarTags
