#include "core/sync/StoreEraseRetry.h"

#include "core/store/KVMetadata.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/OwedWipe.h"
#include "core/store/StoreChanges.h"
#include "core/store/StoreCopies.h"
#include "core/store/StoreError.h"
#include "core/store/StoreLog.h"
#include "core/sync/StoreOwner.h"

#include <QFile>
#include <QHash>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <utility>

namespace cadrel::core {

namespace {

const QString heldReason =
    QStringLiteral("The library's log is in use by another program and could not be emptied.");

QString eraseOwedKey() {
    return QString::fromLatin1(KVMetadataKey::eraseOwed);
}

// Runs work on a connection of its own to the file, made with these options.
template <typename Work> void onConnection(const QString& file, const QString& options, Work work) {
    const QString name = QStringLiteral("cadrel-erase-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        if (db.open())
            work(db);
    }
    QSqlDatabase::removeDatabase(name);
}

// Whose library a kept copy was, as its file says (its log left aside, and nothing written);
// nothing when that cannot be read.
std::optional<QString> copyOwner(const QString& copy) {
    std::optional<QString> owner;
    if (!QFile::exists(copy))
        return owner;
    onConnection(QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"),
                 QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"), [&](QSqlDatabase& db) {
                     QSqlQuery q(db);
                     q.prepare(QStringLiteral("SELECT \"value\" FROM \"%1\" WHERE \"key\" = ?")
                                   .arg(KVMetadata::schema().table));
                     q.addBindValue(StoreOwner::userIdKey);
                     if (q.exec() && q.next())
                         owner = q.value(0).toString();
                 });
    return owner;
}

} // namespace

StoreEraseRetry::StoreEraseRetry(LibraryStore& store, QStringList libraryFiles, QObject* parent)
    : QObject(parent), m_store(store), m_files(std::move(libraryFiles)) {
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &StoreEraseRetry::tryNow);
    connect(&m_store, &LibraryStore::changed, this, &StoreEraseRetry::emptied);
    connect(&m_store, &LibraryStore::emptyingEnded, this, &StoreEraseRetry::backgroundEnded);
    tryNow();
}

StoreEraseRetry::~StoreEraseRetry() {
    dropProbe();
}

bool StoreEraseRetry::owed() const {
    if (m_store.isInMemory())
        return false;
    if (OwedWipe::owed(m_store.config()))
        return true;
    try {
        return m_store.metadata(eraseOwedKey()).has_value();
    } catch (const StoreError&) {
        return true; // cannot be read now: the next try tells
    }
}

void StoreEraseRetry::emptied(const StoreChanges& changes) {
    // The emptying a try makes itself (one owed from before this start) ends no session here.
    if (changes.cleared && !m_emptying)
        queueTry();
}

void StoreEraseRetry::backgroundEnded() {
    const StoreEmptyingOutcome outcome = m_store.lastEmptying();
    const std::exception_ptr failure = outcome.emptyFailure ? outcome.emptyFailure : outcome.eraseFailure;
    // Counts for the next try only, whatever an earlier end said.
    m_erasedHere = !failure;
    if (!failure) {
        scheduleTry();
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const StoreError& error) {
        keepTrying(heldBy(error), error.message());
    } catch (const std::exception& error) {
        keepTrying(Held::no, QString::fromStdString(error.what()));
    }
}

void StoreEraseRetry::queueTry() {
    m_endedHere = true;
    scheduleTry();
}

void StoreEraseRetry::scheduleTry() {
    // Tried once the emptying is over (its own erase done or left, and the store given to the
    // person signing in, if any): the copies of whoever it now belongs to stay.
    if (m_tryQueued || !owed())
        return;
    m_tryQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_tryQueued = false;
        tryNow();
    });
}

std::optional<QString> StoreEraseRetry::removeCopies() {
    std::optional<QString> owner;
    try {
        owner = m_store.metadata(StoreOwner::userIdKey);
    } catch (const StoreError&) {
        return QStringLiteral("The library could not be read to tell whose its copies are.");
    }
    QHash<QString, std::optional<QString>> owners;
    QStringList left;
    for (const QString& file : std::as_const(m_files)) {
        for (const QString& path : StoreCopies::keptBeside(file)) {
            const QString copy = StoreCopies::copyOf(path);
            if (!owners.contains(copy))
                owners.insert(copy, copyOwner(copy));
            if (owner && owners.value(copy) == owner)
                continue;
            QFile kept(path);
            if (!kept.remove())
                left << QStringLiteral("%1: %2").arg(path, kept.errorString());
        }
    }
    if (left.isEmpty())
        return std::nullopt;
    return QStringLiteral("A copy of the library could not be removed (%1).")
        .arg(left.join(QStringLiteral("; ")));
}

bool StoreEraseRetry::logFree() const {
    bool free = false;
    onConnection(m_store.config().storage.filePath, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"),
                 [&](QSqlDatabase& db) {
                     QSqlQuery q(db);
                     free = q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) && q.next() &&
                            q.value(0).toInt() == 0 && q.value(1).toInt() == q.value(2).toInt();
                 });
    return free;
}

bool StoreEraseRetry::writerHolds() {
    if (m_probe.isEmpty()) {
        m_probe = QStringLiteral("cadrel-erase-probe-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_probe);
        db.setDatabaseName(m_store.config().storage.filePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!db.open()) {
            db = QSqlDatabase();
            dropProbe();
            return false;
        }
    }
    const QSqlDatabase db = QSqlDatabase::database(m_probe, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return StoreError(q.lastError()).cause() == StoreError::Cause::busy;
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return false;
}

void StoreEraseRetry::dropProbe() {
    if (m_probe.isEmpty())
        return;
    QSqlDatabase::database(m_probe, false).close();
    QSqlDatabase::removeDatabase(std::exchange(m_probe, QString()));
}

void StoreEraseRetry::tryNow() {
    // The emptying or erase running now tells when it ends.
    if (m_store.emptyingRuns())
        return;
    if (!owed()) {
        m_timer.stop();
        show(std::nullopt, QString());
        return;
    }
    // An emptying that did not happen (another program's lock, a full disk, a kill) comes first:
    // nothing of the library is read from its start on.
    if (OwedWipe::owed(m_store.config())) {
        m_erasedHere = false;
        // A record only memory held goes to the disk as soon as a place takes it: from then on a
        // quit or a kill leaves the emptying owed to the next start.
        OwedWipe::recordHeld(m_store.config());
        if (writerHolds()) {
            keepTrying(Held::writing, QStringLiteral("Another program is writing to the library's file."));
            return;
        }
        dropProbe();
        try {
            const QScopedValueRollback emptying(m_emptying, true);
            m_store.startClearAndErase();
        } catch (const StoreError& error) {
            keepTrying(heldBy(error), error.message());
        }
        return;
    }
    QStringList failures;
    Held held = Held::no;
    if (const std::optional<QString> left = removeCopies())
        failures << *left;
    // The rebuild (the whole library again, once another person signed in) waits until it can end
    // with the log cut; an emptying that erased what it left needs none.
    bool erased = std::exchange(m_erasedHere, false);
    try {
        erased = erased ||
                 m_store.metadata(eraseOwedKey()) == QString::fromLatin1(KVMetadataKey::eraseOwedCopiesOnly);
    } catch (const StoreError&) {
    }
    if (!erased) {
        if (!logFree()) {
            held = Held::reading;
            failures << heldReason;
        } else {
            m_store.startErase();
            return;
        }
    }
    if (failures.isEmpty()) {
        try {
            m_store.setMetadata(std::nullopt, eraseOwedKey());
        } catch (const StoreError& error) {
            failures << error.message();
        }
    }
    if (failures.isEmpty()) {
        m_timer.stop();
        show(std::nullopt, QString());
        return;
    }
    keepTrying(held, failures.join('\n'));
}

StoreEraseRetry::Held StoreEraseRetry::heldBy(const StoreError& error) {
    if (dynamic_cast<const StoreBusyError*>(&error))
        return error.message() == heldReason ? Held::reading : Held::writing;
    if (error.cause() == StoreError::Cause::busy)
        return Held::writing;
    if (error.cause() == StoreError::Cause::diskFull)
        return Held::noSpace;
    return Held::no;
}

void StoreEraseRetry::keepTrying(Held held, const QString& details) {
    if (!m_timer.isActive())
        m_timer.start();
    show(noticeFor(held), details);
    emit heldUp();
}

QString StoreEraseRetry::noticeFor(Held held) const {
    const QString library = whoseLibrary();
    QString words;
    switch (held) {
    case Held::reading:
        words = QStringLiteral("Cadrel couldn't wipe %1 from this computer yet because another program is "
                               "reading its file. It will finish as soon as that program lets go of it.")
                    .arg(library);
        break;
    case Held::writing:
        words = QStringLiteral("Cadrel couldn't wipe %1 from this computer yet because another program is "
                               "writing to its file. It will finish as soon as that program lets go of it.")
                    .arg(library);
        break;
    case Held::noSpace:
        words = QStringLiteral("Cadrel couldn't wipe %1 from this computer yet because the disk is full. It "
                               "will finish as soon as there is space again.")
                    .arg(library);
        break;
    case Held::no:
        words = QStringLiteral("Cadrel couldn't wipe %1 from this computer yet. It keeps trying.").arg(library);
        break;
    }
    // No place on the disk took the record of it: the next start would not know.
    if (OwedWipe::onlyInMemory(m_store.config()))
        words += QStringLiteral(" Cadrel could not note this on the disk, so keep Cadrel open until then.");
    return words;
}

QString StoreEraseRetry::whoseLibrary() const {
    // A session that ended in this run, leaving the library given to nobody or its emptying still
    // owed: the user who just signed out meets it as theirs. Any other time (a start, another
    // account signing in) whoever is at the screen may not be its owner.
    // Somebody signing in since ends the sign-out's record, as another account's emptying would.
    bool ownSignOut = false;
    if (m_endedHere) {
        try {
            ownSignOut = OwedWipe::signOutOwed(m_store.config()) ||
                         (!OwedWipe::owed(m_store.config()) && !m_store.metadata(StoreOwner::userIdKey).has_value());
        } catch (const StoreError&) {
        }
    }
    return ownSignOut ? QStringLiteral("your library") : QStringLiteral("the signed-out account's library");
}

void StoreEraseRetry::show(const std::optional<QString>& notice, const QString& details) {
    if (notice == m_notice && details == m_details)
        return;
    if (notice)
        qCWarning(lcStore).noquote() << "The emptied library is not erased yet:" << details;
    m_notice = notice;
    m_details = details;
    emit noticeChanged();
}

} // namespace cadrel::core
