#pragma once

#include "app/common/LibraryIndex.h"
#include "app/library-model/LibraryScope.h"
#include "core/store/CachedPrompt.h"

#include <QList>
#include <QString>

// The sidebar's smart-list rows and their counts (titles and symbols: LibraryScopes).
namespace cadrel::app::SidebarSmartLists {

// The rows under "Smart Lists", in order (pinned has no row).
const QList<LibraryScope>& smartListRows();
// The smart lists shown among the tools, after Playground, Stitches and Insights.
const QList<LibraryScope>& toolRows();

// How many prompts a scope's row counts (no count leaves out archived prompts or drafts).
qint64 count(LibraryScope scope, const LibraryIndex::SmartListCounts& counts);

} // namespace cadrel::app::SidebarSmartLists
