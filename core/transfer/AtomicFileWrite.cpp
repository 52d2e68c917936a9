/*
 * Saves bytes through a QSaveFile, so the target changes only at commit, and separately finds
 * plain words for a failed save by probing the target, its folder and its disk. The two calls
 * share no state: the second sees the file system as it is when asked.
 */
#include "core/transfer/AtomicFileWrite.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace cadrel::core {

QString AtomicFileWrite::write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        // cancelWriting() sets an error of its own, so the reason is copied first.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString AtomicFileWrite::failureWords(const QString& path, qsizetype size) {
    // The checks run from specific causes to the general one, and the first match wins.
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
