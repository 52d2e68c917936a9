#include "core/transfer/LibraryExport.h"

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"
#include "core/store/LibraryStore.h"
#include "core/transfer/SortedJsonWriter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <QStorageInfo>

namespace cadrel::core {

QByteArray LibraryExport::encode(LibraryStore& store, const QDateTime& now) {
    QJsonArray prompts;
    for (const CachedPromptPtr& cached : store.allPrompts(false)) {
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
    return now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QString LibraryExport::fileName(const QDateTime& now) {
    return QStringLiteral("cadrel-export-%1.json").arg(exportedAt(now).left(10));
}

QString LibraryExport::writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString LibraryExport::writeFailureWords(const QString& path, qsizetype size) {
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("a folder of that name is there");
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder does not exist");
    if (!folder.isWritable() || (target.exists() && !target.isWritable()))
        return QStringLiteral("you are not allowed to write there");
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.isReadOnly())
        return QStringLiteral("the disk is read-only");
    // A file system with no size of its own (sysfs, procfs) is not full: it takes no files at all.
    if (disk.isValid() && disk.bytesTotal() > 0 && disk.bytesAvailable() < size)
        return QStringLiteral("the disk is full");
    return QStringLiteral("the file could not be saved there");
}

} // namespace cadrel::core
