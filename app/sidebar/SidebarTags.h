#pragma once

#include "core/store/CachedPrompt.h"

#include <QList>
#include <QStringList>

// The tag chips of the sidebar.
namespace cadrel::app::SidebarTags {

// The chips are the library's recent tags (LibraryIndex::recentTags), at most this many.
inline constexpr int maximumChips = 20;

// A chip is active when the search text, trimmed of spaces and tabs, is "#" and the tag, in any case.
bool isActive(const QString& tag, const QString& activeSearchQuery);
QString tooltip(const QString& tag, bool active);
QString label(const QString& tag);

} // namespace cadrel::app::SidebarTags
