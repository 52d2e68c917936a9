#include "core/store/OwedWipe.h"

#include "core/models/AtomicFileWrite.h"
#include "core/store/StoreLog.h"

#include <QFile>
#include <QFileInfo>

namespace cadrel::core::OwedWipe {

QString recordBeside(const QString& libraryFile) {
    return libraryFile + QStringLiteral(".wipe-owed");
}

bool owed(const QString& libraryFile) {
    // Whatever stands there owes it: nothing in it is read.
    const QFileInfo record(recordBeside(libraryFile));
    return record.exists() || record.isSymLink();
}

bool record(const QString& libraryFile) {
    if (owed(libraryFile))
        return true;
    // Empty, so a disk with no room left for data still takes it.
    return AtomicFileWrite::write(recordBeside(libraryFile), {}).isEmpty();
}

bool settle(const QString& libraryFile) {
    const QString path = recordBeside(libraryFile);
    return QFile::remove(path) || !owed(libraryFile);
}

bool owed(const LibraryStoreConfig& store) {
    return !store.isInMemory() && owed(store.storage.filePath);
}

bool record(const LibraryStoreConfig& store) {
    if (store.isInMemory() || record(store.storage.filePath))
        return true;
    qCWarning(lcStore) << "The emptying owed could not be recorded:" << recordBeside(store.storage.filePath);
    return false;
}

} // namespace cadrel::core::OwedWipe
