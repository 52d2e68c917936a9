#include "app/sidebar/SidebarTags.h"

#include "core/models/TextRules.h"

#include <QSet>

namespace cadrel::app::SidebarTags {

QStringList recentTags(const QList<core::CachedPromptPtr>& prompts, int limit) {
    QStringList tags;
    QSet<QString> seen;
    for (const core::CachedPromptPtr& prompt : prompts) {
        for (const QString& tag : prompt->tags()) {
            if (tags.size() >= limit)
                return tags;
            const QString folded = tag.toLower();
            if (seen.contains(folded))
                continue;
            seen.insert(folded);
            tags.append(tag);
        }
    }
    return tags;
}

bool isActive(const QString& tag, const QString& activeSearchQuery) {
    return label(tag).compare(core::TextRules::trimHorizontal(activeSearchQuery), Qt::CaseInsensitive) == 0;
}

QString tooltip(const QString& tag, bool active) {
    return active ? QStringLiteral("Click to clear filter") : QStringLiteral("Filter by #") + tag;
}

QString label(const QString& tag) {
    return QStringLiteral("#") + tag;
}

} // namespace cadrel::app::SidebarTags
