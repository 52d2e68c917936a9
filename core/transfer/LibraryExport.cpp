/*
 * Builds the export in memory from two reads of the store, one for prompts and one for
 * collections, and serialises it in one go. The time passed in is turned into a single UTC text
 * that serves both the file's timestamp and the date in its suggested name.
 */
#include "core/transfer/LibraryExport.h"

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/LibraryStore.h"
#include "core/transfer/SortedJsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

namespace cadrel::core {

QByteArray LibraryExport::encode(LibraryStore& store, const QDateTime& now) {
    QJsonArray prompts;
    for (const CachedPromptPtr& cached : store.allPrompts(false)) {
        // A cached row that gives no API record is left out without an error, so the export can
        // hold fewer prompts than the store lists.
        if (const std::optional<Prompt> record = cached->toAPIPrompt()) {
            QJsonObject object = record->toJson();
            object.remove(QStringLiteral("sourceUrl"));
            prompts.append(object);
        }
    }
    QJsonArray collections;
    for (const CachedCollectionPtr& cached : store.allCollections(false)) {
        if (const std::optional<PromptCollection> record = cached->toAPI())
            collections.append(record->toJson());
    }
    const QJsonObject file{{QStringLiteral("exportVersion"), exportVersion},
                           {QStringLiteral("exportedAt"), exportedAt(now)},
                           {QStringLiteral("prompts"), prompts},
                           {QStringLiteral("collections"), collections}};
    return SortedJsonWriter::write(file);
}

QString LibraryExport::exportedAt(const QDateTime& now) {
    // The Z is quoted, so it is literal text; without toUTC() a local time would be labelled as
    // UTC.
    return now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QString LibraryExport::fileName(const QDateTime& now) {
    // The first ten characters are the date part. At 00:30 in a UTC+2 zone the UTC time is 22:30
    // of the day before, so the name carries the previous day's date.
    return QStringLiteral("cadrel-export-%1.json").arg(exportedAt(now).left(10));
}

} // namespace cadrel::core
