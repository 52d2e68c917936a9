/*
 * Keeps an import's progress in the store's metadata as two JSON strings, the list of files and
 * the position within it. save writes both, savePosition rewrites the position alone, and clear
 * removes both. load rebuilds a record from them, and hasRest and summary then judge that record
 * without touching the store.
 */
#include "core/transfer/UnfinishedImport.h"

#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cadrel::core {

namespace {

const QString filesKey = QString::fromLatin1(KVMetadataKey::importFiles);
const QString positionKey = QString::fromLatin1(KVMetadataKey::importPosition);

// A missing member or one that is not a number gives the fallback, so a damaged position still
// loads.
qint64 integer(const QJsonObject& object, const char* key, qint64 fallback) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? qint64(value.toDouble()) : fallback;
}

} // namespace

std::optional<UnfinishedImport> UnfinishedImport::load(LibraryStore& store) {
    const std::optional<QString> files = store.metadata(filesKey);
    // The file list alone decides whether an import is recorded; a position without it is ignored.
    if (!files)
        return std::nullopt;
    UnfinishedImport record;
    // Text that does not parse yields an empty array, and hasRest is then false for the record.
    for (const QJsonValue& path : QJsonDocument::fromJson(files->toUtf8()).array())
        record.files.append(path.toString());
    // No position yet: nothing of the first file was queued.
    if (const std::optional<QString> position = store.metadata(positionKey)) {
        const QJsonObject object = QJsonDocument::fromJson(position->toUtf8()).object();
        record.file = int(integer(object, "file", 0));
        record.done = integer(object, "done", 0);
        record.total = integer(object, "total", 0);
        record.size = integer(object, "size", -1);
        record.modifiedMs = integer(object, "modified", -1);
    }
    return record;
}

void UnfinishedImport::save(LibraryStore& store) const {
    store.transaction([&] {
        store.setMetadata(
            QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact)),
            filesKey);
        // Joins this transaction, so a new file list is never stored beside the position of an
        // earlier import.
        savePosition(store);
    });
}

void UnfinishedImport::savePosition(LibraryStore& store) const {
    const QJsonObject position{{QStringLiteral("file"), file},
                               {QStringLiteral("done"), done},
                               {QStringLiteral("total"), total},
                               {QStringLiteral("size"), size},
                               {QStringLiteral("modified"), modifiedMs}};
    store.setMetadata(QString::fromUtf8(QJsonDocument(position).toJson(QJsonDocument::Compact)), positionKey);
}

void UnfinishedImport::clear(LibraryStore& store) {
    // Both go together: a file list left without its position would load as an import that had
    // queued nothing, and its prompts would be imported again.
    store.transaction([&] {
        store.setMetadata(std::nullopt, positionKey);
        store.setMetadata(std::nullopt, filesKey);
    });
}

// With two files, file 1 at 40 of 40 has no rest, but at 39 of 40 it has. A total of 0 counts as
// rest because the last file was not read yet.
bool UnfinishedImport::hasRest() const {
    if (file < 0 || file >= files.size())
        return false;
    // The last file fully queued, but the program stopped before the import was closed.
    return file + 1 < files.size() || total == 0 || done < total;
}

QString UnfinishedImport::summary() const {
    if (!hasRest())
        return {};
    const QString name = QFileInfo(files.at(file)).fileName();
    // The name is filled in last, so a "%1" inside a file name is not taken for a placeholder.
    QString text = total > 0
                       ? QStringLiteral("The last import stopped before it finished: %1 of %2 prompts from "
                                        "“%3” were imported.")
                             .arg(done)
                             .arg(total)
                             .arg(name)
                       : QStringLiteral("The last import stopped before it finished, at “%1”.").arg(name);
    // Files after the current one: 3 files stopped at file 0 leave 3 - 0 - 1 = 2.
    const qsizetype later = files.size() - file - 1;
    if (later == 1)
        text += QStringLiteral(" 1 more file was not imported.");
    else if (later > 1)
        text += QStringLiteral(" %1 more files were not imported.").arg(later);
    return text;
}

} // namespace cadrel::core
