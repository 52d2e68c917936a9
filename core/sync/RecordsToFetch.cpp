/*
 * Stores two sets of record ids as JSON arrays in the store's metadata, one key for each set, and
 * tells whether a pull has something to fetch again. read and write go through the same pair of
 * helpers, so a set survives the round trip.
 */
#include "core/sync/RecordsToFetch.h"

#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/sync/HeldRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace cadrel::core {

namespace {

QSet<qint64> readIds(LibraryStore& store, const char* key) {
    QSet<qint64> ids;
    const std::optional<QString> text = store.metadata(QString::fromLatin1(key));
    if (!text)
        return ids;
    // Text that does not parse gives an empty array, and entries that are not numbers are skipped.
    for (const QJsonValue& value : QJsonDocument::fromJson(text->toUtf8()).array()) {
        if (value.isDouble())
            ids.insert(value.toInteger());
    }
    return ids;
}

void writeIds(LibraryStore& store, const char* key, const QSet<qint64>& ids) {
    std::optional<QString> text;
    if (!ids.isEmpty()) {
        QList<qint64> sorted(ids.cbegin(), ids.cend());
        // A QSet has no fixed order; sorting gives equal sets equal text, so {7, 3} is [3,7] each
        // time and the comparison below can skip a needless write.
        std::sort(sorted.begin(), sorted.end());
        QJsonArray array;
        for (const qint64 id : sorted)
            array.append(id);
        text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    if (store.metadata(QString::fromLatin1(key)) != text)
        store.setMetadata(text, QString::fromLatin1(key));
}

bool anyOutside(const QSet<qint64>& ids, const QSet<qint64>& held) {
    // False for an empty set. With ids {3, 7} and held {3}, 7 is outside, so the answer is true.
    return std::any_of(ids.cbegin(), ids.cend(), [&](qint64 id) { return !held.contains(id); });
}

} // namespace

bool RecordsToFetch::anyReleased(const HeldRecords& held) const {
    return anyOutside(prompts, held.prompts) || anyOutside(collections, held.collections);
}

RecordsToFetch RecordsToFetch::read(LibraryStore& store) {
    return {readIds(store, KVMetadataKey::promptsToFetch), readIds(store, KVMetadataKey::collectionsToFetch)};
}

void RecordsToFetch::write(LibraryStore& store) const {
    writeIds(store, KVMetadataKey::promptsToFetch, prompts);
    writeIds(store, KVMetadataKey::collectionsToFetch, collections);
}

} // namespace cadrel::core
