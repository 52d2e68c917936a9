#include "core/store/OwedWipe.h"

#include "core/models/AtomicFileWrite.h"
#include "core/store/StoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <optional>

namespace cadrel::core::OwedWipe {

namespace {

const QByteArray signOutMark = QByteArrayLiteral("sign-out");
// A sign-out whose emptying is done while the keyring may still hold its token.
const QByteArray signedOutMark = QByteArrayLiteral("signed-out");

// The records of this run, by library file: what no place on disk may have taken.
QMutex memoryLock;
QHash<QString, For>& memory() {
    static QHash<QString, For> owed;
    return owed;
}

// The library files whose sign-out's token the keyring no longer holds (signOutDone since the
// sign-out was recorded).
QSet<QString>& keyringDone() {
    static QSet<QString> done;
    return done;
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

bool says(const QString& path, const QByteArray& mark) {
    const QFileInfo record(path);
    if (!record.isFile() || record.size() != mark.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == mark;
}

bool saysSignOut(const QString& path) {
    return says(path, signOutMark);
}

bool saysSignedOut(const QString& path) {
    return says(path, signedOutMark);
}

// Whether the record there owes an emptying: anything standing there but a sign-out's whose
// emptying is done.
bool owesAt(const QString& path) {
    return standsAt(path) && !saysSignedOut(path);
}

// Writes `bytes` in the first of the two places that takes them, ending what the other held.
bool writeFirst(const QString& beside, const QString& fallback, const QByteArray& bytes) {
    if (AtomicFileWrite::write(beside, bytes).isEmpty()) {
        QFile::remove(fallback);
        return true;
    }
    return AtomicFileWrite::write(fallback, bytes).isEmpty();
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
    return owesAt(recordBeside(libraryFile)) || owesAt(fallbackOf(libraryFile)) || inMemory(libraryFile).has_value();
}

bool signOutOwed(const QString& libraryFile) {
    for (const QString& place : {recordBeside(libraryFile), fallbackOf(libraryFile)}) {
        if (saysSignOut(place) || saysSignedOut(place))
            return true;
    }
    return inMemory(libraryFile) == For::signOut;
}

bool record(const QString& libraryFile, For reason) {
    {
        const QMutexLocker lock(&memoryLock);
        if (reason == For::signOut || !memory().contains(libraryFile))
            memory().insert(libraryFile, reason);
        if (reason == For::signOut)
            keyringDone().remove(libraryFile);
    }
    const QString beside = recordBeside(libraryFile);
    const QString fallback = fallbackOf(libraryFile);
    if (reason == For::emptying ? owesAt(beside) || owesAt(fallback) : saysSignOut(beside) || saysSignOut(fallback))
        return true;
    // An emptying owed on top of a sign-out the keyring has not finished keeps saying sign-out.
    if (saysSignedOut(beside) || saysSignedOut(fallback))
        reason = For::signOut;
    return writeFirst(beside, fallback, bytesFor(reason));
}

bool onlyInMemory(const QString& libraryFile) {
    return inMemory(libraryFile) && !owesAt(recordBeside(libraryFile)) && !owesAt(fallbackOf(libraryFile));
}

bool recordHeld(const QString& libraryFile) {
    const std::optional<For> held = inMemory(libraryFile);
    return !held || !onlyInMemory(libraryFile) || record(libraryFile, *held);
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
        // A sign-out whose emptying is done owes nothing more of the library.
        if (saysSignedOut(place) && !QFile::remove(place))
            qCWarning(lcStore) << "The sign-out's record could not be ended for the sign-in:" << place;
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

void signOutDone(const QString& libraryFile) {
    {
        const QMutexLocker lock(&memoryLock);
        keyringDone().insert(libraryFile);
    }
    // A record still owing the emptying stays as it is: its end (settle) ends the sign-out too.
    for (const QString& place : {recordBeside(libraryFile), fallbackOf(libraryFile)}) {
        if (saysSignedOut(place))
            QFile::remove(place);
    }
}

bool settle(const QString& libraryFile) {
    bool tokenGone = false;
    {
        const QMutexLocker lock(&memoryLock);
        memory().remove(libraryFile);
        tokenGone = keyringDone().contains(libraryFile);
    }
    const QString beside = recordBeside(libraryFile);
    const QString fallback = fallbackOf(libraryFile);
    // A sign-out's record lasts until the keyring has removed the token (signOutDone): a start
    // before that must not sign in with it.
    const bool signOut = !tokenGone && (saysSignOut(beside) || saysSignOut(fallback) || saysSignedOut(beside) ||
                                        saysSignedOut(fallback));
    if (!signOut || !writeFirst(beside, fallback, signedOutMark)) {
        if (signOut)
            qCWarning(lcStore) << "The sign-out's record could not be kept past its emptying:" << beside;
        QFile::remove(beside);
        QFile::remove(fallback);
    }
    return !owesAt(beside) && !owesAt(fallback);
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

bool recordHeld(const LibraryStoreConfig& store) {
    return store.isInMemory() || recordHeld(store.storage.filePath);
}

} // namespace cadrel::core::OwedWipe
