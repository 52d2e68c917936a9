/*
 * Counts the live prompts and collections of a library and ranks its tags, with one pass over each
 * input list. Tag counts build up in a list in first-met order, with a hash of positions beside it
 * for quick lookup, and a stable sort then ranks them.
 */
#include "app/library-tools/LibraryStats.h"

#include <QHash>

#include <algorithm>

namespace cadrel::app {

namespace {

bool live(const core::CachedPromptPtr& prompt) {
    return !prompt->deletedAt().has_value();
}

} // namespace

LibraryStats LibraryStats::of(const QList<core::CachedPromptPtr>& prompts,
                              const QList<core::CachedCollectionPtr>& collections) {
    LibraryStats stats;
    QHash<core::OutputType, qint64> perType;
    QList<QPair<QString, qint64>> tags;
    QHash<QString, qsizetype> tagAt;
    for (const core::CachedPromptPtr& prompt : prompts) {
        if (!live(prompt))
            continue;
        stats.prompts += prompt->archived() ? 0 : 1;
        stats.favorites += prompt->favorite() ? 1 : 0;
        stats.pinned += prompt->pinned() ? 1 : 0;
        stats.shared += prompt->shareToken().has_value() ? 1 : 0;
        ++perType[prompt->outputType()];
        for (const QString& tag : prompt->tags()) {
            const auto found = tagAt.constFind(tag);
            if (found == tagAt.constEnd()) {
                // The position stored is the index the next append fills; it stays right because
                // nothing is sorted or removed until the counting is over.
                tagAt.insert(tag, tags.size());
                tags.append({tag, 1});
            } else {
                ++tags[*found].second;
            }
        }
    }
    for (const core::CachedCollectionPtr& collection : collections)
        stats.collections += collection->deletedAt().has_value() ? 0 : 1;
    for (core::OutputType type : core::OutputTypes::allCases()) {
        if (const qint64 count = perType.value(type); count > 0)
            stats.outputTypes.append({type, count});
    }
    // Counts of a 3, b 5 and c 3, met in that order, come out as b, a, c.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    stats.topTags = tags.mid(0, topTagLimit);
    return stats;
}

} // namespace cadrel::app
