#include "app/sidebar/SidebarSmartLists.h"

#include <algorithm>
#include <functional>

namespace cadrel::app::SidebarSmartLists {

using core::CachedPromptPtr;

const QList<LibraryScope>& smartListRows() {
    static const QList<LibraryScope> rows{LibraryScope::all,       LibraryScope::recent,
                                          LibraryScope::favorites, LibraryScope::drafts,
                                          LibraryScope::shared,    LibraryScope::withVariables};
    return rows;
}

const QList<LibraryScope>& toolRows() {
    static const QList<LibraryScope> rows{LibraryScope::archived, LibraryScope::trash};
    return rows;
}

namespace {

qint64 countWhere(const QList<CachedPromptPtr>& prompts,
                  const std::function<bool(const CachedPromptPtr&)>& test) {
    return std::count_if(prompts.begin(), prompts.end(), test);
}

} // namespace

qint64 count(LibraryScope scope, const QList<CachedPromptPtr>& live, qint64 trashedCount) {
    switch (scope) {
    case LibraryScope::all:
        return live.size();
    case LibraryScope::recent:
        return countWhere(live, [](const auto& p) { return p->lastUsedAt().has_value(); });
    case LibraryScope::favorites:
        return countWhere(live, [](const auto& p) { return p->favorite(); });
    case LibraryScope::pinned:
        return countWhere(live, [](const auto& p) { return p->pinned(); });
    case LibraryScope::shared:
        return countWhere(live, [](const auto& p) { return p->shareToken().has_value(); });
    case LibraryScope::withVariables:
        return countWhere(live, [](const auto& p) { return p->hasVariables(); });
    case LibraryScope::drafts:
        return countWhere(live, [](const auto& p) { return p->isDraft(); });
    case LibraryScope::archived:
        return countWhere(live, [](const auto& p) { return p->archived(); });
    case LibraryScope::trash:
        return trashedCount;
    }
    return 0;
}

} // namespace cadrel::app::SidebarSmartLists
