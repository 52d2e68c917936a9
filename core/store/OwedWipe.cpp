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

#include <algorithm>
#include <optional>

namespace cadrel::core::OwedWipe {

namespace {

const QByteArray signOutMark = QByteArrayLiteral("sign-out");
// A sign-out whose emptying is done while the keyring may still hold its token.
const QByteArray signedOutMark = QByteArrayLiteral("signed-out");
// Names, on a line of its own, a sign-in since the sign-out by its token's fingerprint.
const QByteArray signedInLine = QByteArrayLiteral("signed-in ");
// Far more than a record of this version holds.
constexpr qint64 largestRecord = 4096;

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
    // Whatever stands there owes it, whether it can be read or not.
    const QFileInfo record(path);
    return record.exists() || record.isSymLink();
}

// A record's words: what is left of the sign-out (a sign-out's, its emptying owed or done) and the
// fingerprints of the tokens signed in since it (none: nobody signed in since). Anything else
// standing there is another account's emptying owed.
struct Words {
    enum class Kind { emptying, signOut, signedOut };
    Kind kind = Kind::emptying;
    QStringList signedInSince;

    bool ofSignOut() const { return kind != Kind::emptying; }
    QByteArray bytes() const {
        if (kind == Kind::emptying)
            return {}; // empty, so a disk with no room left for data still takes it
        QByteArray bytes = kind == Kind::signOut ? signOutMark : signedOutMark;
        for (const QString& print : signedInSince)
            bytes += '\n' + signedInLine + print.toLatin1();
        return bytes;
    }
};

bool isFingerprint(const QByteArray& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// What stands at `path`, read as above; none when nothing does.
std::optional<Words> wordsAt(const QString& path) {
    if (!standsAt(path))
        return std::nullopt;
    const QFileInfo record(path);
    // Only a small regular file is read: whatever else stands there owes the emptying.
    if (!record.isFile() || record.isSymLink() || record.size() > largestRecord)
        return Words{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Words{};
    const QList<QByteArray> lines = file.read(largestRecord + 1).split('\n');
    Words words;
    if (lines.first() == signOutMark)
        words.kind = Words::Kind::signOut;
    else if (lines.first() == signedOutMark)
        words.kind = Words::Kind::signedOut;
    else
        return Words{};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray print = lines[i].mid(signedInLine.size());
        // A line not understood tells of no sign-in: the kept token is not spared for it.
        if (!lines[i].startsWith(signedInLine) || !isFingerprint(print))
            return Words{words.kind, {}};
        words.signedInSince << QString::fromLatin1(print);
    }
    return words;
}

// A sign-out whose emptying is done.
bool saysSignedOut(const QString& path) {
    const std::optional<Words> words = wordsAt(path);
    return words && words->kind == Words::Kind::signedOut;
}

// A sign-out nobody signed in since.
bool saysOwnSignOut(const QString& path) {
    const std::optional<Words> words = wordsAt(path);
    return words && words->ofSignOut() && words->signedInSince.isEmpty();
}

// The sign-out's words of either place: those beside the library first.
std::optional<Words> signOutWords(const QString& libraryFile) {
    for (const QString& place : {recordBeside(libraryFile), fallbackOf(libraryFile)}) {
        const std::optional<Words> words = wordsAt(place);
        if (words && words->ofSignOut())
            return words;
    }
    return std::nullopt;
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
    if (!AtomicFileWrite::write(fallback, bytes).isEmpty())
        return false;
    // Read with the one beside the library, what is left there would tell of less than it says.
    QFile::remove(beside);
    return true;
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
        if (saysOwnSignOut(place))
            return true;
    }
    return inMemory(libraryFile) == For::signOut;
}

std::optional<QStringList> signInsSinceSignOut(const QStringList& libraryFiles) {
    std::optional<QStringList> spared;
    const auto spareOnly = [&spared](const QStringList& here) {
        // A token is spared only where every record of a sign-out spares it.
        if (!spared) {
            spared = here;
            return;
        }
        spared->erase(std::remove_if(spared->begin(), spared->end(),
                                     [&here](const QString& print) { return !here.contains(print); }),
                      spared->end());
    };
    for (const QString& libraryFile : libraryFiles) {
        if (inMemory(libraryFile) == For::signOut)
            spareOnly({});
        for (const QString& place : {recordBeside(libraryFile), fallbackOf(libraryFile)}) {
            const std::optional<Words> words = wordsAt(place);
            if (words && words->ofSignOut())
                spareOnly(words->signedInSince);
        }
    }
    return spared;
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
    if (reason == For::emptying ? owesAt(beside) || owesAt(fallback)
                                : saysOwnSignOut(beside) || saysOwnSignOut(fallback))
        return true;
    Words words;
    if (reason == For::signOut) {
        // A new sign-out: no sign-in before it is spared any more.
        words.kind = Words::Kind::signOut;
    } else if (const std::optional<Words> left = signOutWords(libraryFile)) {
        // An emptying owed on top of a sign-out the keyring has not finished keeps its words.
        words = *left;
        words.kind = Words::Kind::signOut;
    }
    return writeFirst(beside, fallback, words.bytes());
}

bool onlyInMemory(const QString& libraryFile) {
    return inMemory(libraryFile) && !owesAt(recordBeside(libraryFile)) && !owesAt(fallbackOf(libraryFile));
}

bool recordHeld(const QString& libraryFile) {
    const std::optional<For> held = inMemory(libraryFile);
    return !held || !onlyInMemory(libraryFile) || record(libraryFile, *held);
}

void signInFollows(const QString& libraryFile, const QString& tokenFingerprint) {
    bool keyringHoldsNoSignOut = false;
    {
        const QMutexLocker lock(&memoryLock);
        const auto found = memory().find(libraryFile);
        if (found != memory().end())
            *found = For::emptying;
        keyringHoldsNoSignOut = keyringDone().contains(libraryFile);
    }
    std::optional<Words> words = signOutWords(libraryFile);
    if (!words)
        return;
    const QString beside = recordBeside(libraryFile);
    const QString fallback = fallbackOf(libraryFile);
    if (keyringHoldsNoSignOut && words->kind == Words::Kind::signedOut) {
        // A sign-out whose emptying is done and whose token is gone owes nothing more.
        for (const QString& place : {beside, fallback})
            if (saysSignedOut(place) && !QFile::remove(place))
                qCWarning(lcStore) << "The sign-out's record could not be ended for the sign-in:" << place;
        return;
    }
    if (keyringHoldsNoSignOut) {
        // Nothing of the sign-out is left but its emptying.
        words = Words{};
    } else if (!words->signedInSince.contains(tokenFingerprint)) {
        // The keyring may still hold the signed-out token when this sign-in's is kept: a start
        // after a kill uses the kept token only if it is this one.
        words->signedInSince << tokenFingerprint;
    }
    // Where no place takes the new words, the sign-out's stay: a start after a kill drops any kept
    // token, this sign-in's too, rather than use the signed-out one.
    if (!writeFirst(beside, fallback, words->bytes()))
        qCWarning(lcStore) << "The sign-out's record could not be changed for the sign-in:" << beside;
}

void signOutDone(const QString& libraryFile) {
    {
        const QMutexLocker lock(&memoryLock);
        keyringDone().insert(libraryFile);
    }
    for (const QString& place : {recordBeside(libraryFile), fallbackOf(libraryFile)}) {
        const std::optional<Words> words = wordsAt(place);
        if (!words || !words->ofSignOut())
            continue;
        if (words->kind == Words::Kind::signedOut)
            QFile::remove(place);
        // One still owing the emptying stays, its end (settle) ending the sign-out too; with a
        // sign-in since, as another account's emptying.
        else if (!words->signedInSince.isEmpty() && !AtomicFileWrite::write(place, {}).isEmpty())
            qCWarning(lcStore) << "The sign-out's record could not be ended for the sign-in:" << place;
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
    // before that must not sign in with it (nor with anything but a sign-in since).
    std::optional<Words> left = tokenGone ? std::nullopt : signOutWords(libraryFile);
    if (left)
        left->kind = Words::Kind::signedOut;
    if (!left || !writeFirst(beside, fallback, left->bytes())) {
        if (left)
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

void signInFollows(const LibraryStoreConfig& store, const QString& tokenFingerprint) {
    if (!store.isInMemory())
        signInFollows(store.storage.filePath, tokenFingerprint);
}

bool recordHeld(const LibraryStoreConfig& store) {
    return store.isInMemory() || recordHeld(store.storage.filePath);
}

} // namespace cadrel::core::OwedWipe
