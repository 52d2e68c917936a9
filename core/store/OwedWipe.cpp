#include "core/store/OwedWipe.h"

#include "core/models/AtomicFileWrite.h"
#include "core/store/StoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace cadrel::core::OwedWipe {

namespace {

const QByteArray signOutMark = QByteArrayLiteral("sign-out");

// The records of this run, by library file: what no place on disk may have taken.
QMutex memoryLock;
QHash<QString, For>& memory() {
    static QHash<QString, For> owed;
    return owed;
}

std::optional<For> inMemory(const QString& libraryFile) {
    const QMutexLocker lock(&memoryLock);
    const auto found = memory().constFind(libraryFile);
    return found == memory().cend() ? std::nullopt : std::optional<For>(*found);
}

bool standsAt(const QString& path) {
    // Whatever stands there owes it: nothing in it is read.
    const QFileInfo record(path);
    return record.exists() || record.isSymLink();
}

bool saysSignOut(const QString& path) {
    const QFileInfo record(path);
    if (!record.isFile() || record.size() != signOutMark.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == signOutMark;
}

QByteArray bytesFor(For reason) {
    // Empty, so a disk with no room left for data still takes it.
    return reason == For::signOut ? signOutMark : QByteArray();
}

} // namespace

QString recordBeside(const QString& libraryFile) {
    return libraryFile + QStringLiteral(".wipe-owed");
}

QString fallbackOf(const QString& libraryFile) {
    const QFileInfo folder(QFileInfo(libraryFile).absolutePath());
    return QDir(folder.absolutePath())
        .filePath(folder.fileName() + QLatin1Char('-') + QFileInfo(recordBeside(libraryFile)).fileName());
}

bool owed(const QString& libraryFile) {
    return standsAt(recordBeside(libraryFile)) || standsAt(fallbackOf(libraryFile)) ||
           inMemory(libraryFile).has_value();
}

bool signOutOwed(const QString& libraryFile) {
    return saysSignOut(recordBeside(libraryFile)) || saysSignOut(fallbackOf(libraryFile)) ||
           inMemory(libraryFile) == For::signOut;
}

bool record(const QString& libraryFile, For reason) {
    {
        const QMutexLocker lock(&memoryLock);
        if (reason == For::signOut || !memory().contains(libraryFile))
            memory().insert(libraryFile, reason);
    }
    const QString beside = recordBeside(libraryFile);
    const QString fallback = fallbackOf(libraryFile);
    if (reason == For::emptying ? standsAt(beside) || standsAt(fallback)
                                : saysSignOut(beside) || saysSignOut(fallback))
        return true;
    return AtomicFileWrite::write(beside, bytesFor(reason)).isEmpty() ||
           AtomicFileWrite::write(fallback, bytesFor(reason)).isEmpty();
}

bool onlyInMemory(const QString& libraryFile) {
    return inMemory(libraryFile) && !standsAt(recordBeside(libraryFile)) && !standsAt(fallbackOf(libraryFile));
}

void signInFollows(const QString& libraryFile) {
    {
        const QMutexLocker lock(&memoryLock);
        const auto found = memory().find(libraryFile);
        if (found != memory().end())
            *found = For::emptying;
    }
    const QString beside = recordBeside(libraryFile);
    const QString fallback = fallbackOf(libraryFile);
    for (const QString& place : {beside, fallback}) {
        if (!saysSignOut(place) || AtomicFileWrite::write(place, {}).isEmpty())
            continue;
        // Its folder takes no file now: the emptying stays owed in the other place instead.
        const QString other = place == beside ? fallback : beside;
        if ((standsAt(other) && !saysSignOut(other)) || AtomicFileWrite::write(other, {}).isEmpty())
            QFile::remove(place);
        else
            qCWarning(lcStore) << "The sign-out's record could not be ended for the sign-in:" << place;
    }
}

bool settle(const QString& libraryFile) {
    {
        const QMutexLocker lock(&memoryLock);
        memory().remove(libraryFile);
    }
    const QString beside = recordBeside(libraryFile);
    const QString fallback = fallbackOf(libraryFile);
    QFile::remove(beside);
    QFile::remove(fallback);
    return !standsAt(beside) && !standsAt(fallback);
}

bool owed(const LibraryStoreConfig& store) {
    return !store.isInMemory() && owed(store.storage.filePath);
}

bool signOutOwed(const LibraryStoreConfig& store) {
    return !store.isInMemory() && signOutOwed(store.storage.filePath);
}

bool record(const LibraryStoreConfig& store, For reason) {
    if (store.isInMemory() || record(store.storage.filePath, reason))
        return true;
    qCWarning(lcStore) << "The emptying owed could be recorded neither in" << recordBeside(store.storage.filePath)
                       << "nor in" << fallbackOf(store.storage.filePath) << "; it is owed for this run only";
    return false;
}

bool onlyInMemory(const LibraryStoreConfig& store) {
    return !store.isInMemory() && onlyInMemory(store.storage.filePath);
}

void signInFollows(const LibraryStoreConfig& store) {
    if (!store.isInMemory())
        signInFollows(store.storage.filePath);
}

} // namespace cadrel::core::OwedWipe
