/*
 * Builds the texts of the tag chips and matches them against the search text.
 */
#include "app/sidebar/SidebarTags.h"

#include "core/models/TextRules.h"

namespace cadrel::app::SidebarTags {

bool isActive(const QString& tag, const QString& activeSearchQuery) {
    // The whole text must match: for the tag "work", " #WORK " is active, "work" and "#work x" are
    // not.
    return label(tag).compare(core::TextRules::trimHorizontal(activeSearchQuery), Qt::CaseInsensitive) == 0;
}

QString tooltip(const QString& tag, bool active) {
    return active ? QStringLiteral("Click to clear filter") : QStringLiteral("Filter by #") + tag;
}

QString label(const QString& tag) {
    return QStringLiteral("#") + tag;
}

} // namespace cadrel::app::SidebarTags
