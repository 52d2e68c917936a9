#include "core/store/StoreEmptying.h"

#include "core/store/KVMetadata.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/SqliteSetup.h"
#include "core/store/StoreDiskSync.h"
#include "core/store/StoreError.h"
#include "core/store/StoreLog.h"
#include "core/store/StoreReaders.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

namespace cadrel::core {

namespace {

[[noreturn]] void fail(const QSqlError& error, const QString& file) {
    const StoreError failure(error);
    if (failure.cause() == StoreError::Cause::busy)
        throw StoreBusyError(file, QStringLiteral("Another program is writing to the library's file (%1).")
                                       .arg(failure.reason()));
    throw failure;
}

void exec(const QSqlDatabase& db, const QString& sql, const QString& file) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError(), file);
}

QVariant single(const QSqlDatabase& db, const QString& sql, const QString& file) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError(), file);
    return q.next() ? q.value(0) : QVariant();
}

// An empty library with the file's own schema and settings, in memory: the schema as the file's
// catalogue gives it (tables before what is made on them), the outbox's sequence where it stands,
// and the erase the emptying owes recorded.
void buildEmptyImage(const QSqlDatabase& library, const QSqlDatabase& image, const QString& file) {
    for (const char* setting : {"page_size", "auto_vacuum", "encoding"}) {
        const QVariant value = single(library, QStringLiteral("PRAGMA %1").arg(QLatin1String(setting)), file);
        exec(image, QStringLiteral("PRAGMA %1 = '%2'").arg(QLatin1String(setting), value.toString()), file);
    }
    QStringList schema;
    {
        QSqlQuery q(library);
        if (!q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' "
                                   "ESCAPE '\\' ORDER BY type <> 'table', rowid")))
            fail(q.lastError(), file);
        while (q.next())
            schema << q.value(0).toString();
    }
    QList<std::pair<QString, qint64>> sequences;
    if (single(library, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"), file)
            .toInt() > 0) {
        QSqlQuery q(library);
        if (!q.exec(QStringLiteral("SELECT name, seq FROM sqlite_sequence")))
            fail(q.lastError(), file);
        while (q.next())
            sequences.append({q.value(0).toString(), q.value(1).toLongLong()});
    }
    const QVariant version = single(library, QStringLiteral("PRAGMA user_version"), file);
    const QVariant application = single(library, QStringLiteral("PRAGMA application_id"), file);
    exec(image, QStringLiteral("BEGIN"), file);
    for (const QString& statement : std::as_const(schema))
        exec(image, statement, file);
    for (const auto& [table, sequence] : std::as_const(sequences)) {
        QSqlQuery q(image);
        q.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
        q.addBindValue(table);
        q.addBindValue(sequence);
        if (!q.exec())
            fail(q.lastError(), file);
    }
    StoreEmptying::deleteAllRows(image, true);
    exec(image, QStringLiteral("PRAGMA user_version = %1").arg(version.toLongLong()), file);
    exec(image, QStringLiteral("PRAGMA application_id = %1").arg(application.toLongLong()), file);
    exec(image, QStringLiteral("COMMIT"), file);
}

// The library's file becomes `image`, page for page, in one commit: what a rebuild of the emptied
// file would write, without visiting each of the library's pages to free it first.
void replaceWith(const QSqlDatabase& library, const QSqlDatabase& image, const QString& file) {
    sqlite3* destination = SqliteSetup::handleOf(library);
    sqlite3* source = SqliteSetup::handleOf(image);
    if (!destination || !source)
        throw StoreError(QStringLiteral("The library's file could not be reached to empty it."));
    sqlite3_backup* copy = sqlite3_backup_init(destination, "main", source, "main");
    if (!copy) {
        const int code = sqlite3_extended_errcode(destination);
        fail(QSqlError(QStringLiteral("Unable to empty the library"),
                       QString::fromUtf8(sqlite3_errmsg(destination)), QSqlError::TransactionError,
                       QString::number(code)),
             file);
    }
    const int stepped = sqlite3_backup_step(copy, -1);
    const int finished = sqlite3_backup_finish(copy);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        const int code = stepped != SQLITE_DONE && stepped != SQLITE_OK ? stepped : finished;
        fail(QSqlError(QStringLiteral("Unable to empty the library"), QString::fromUtf8(sqlite3_errstr(code)),
                       QSqlError::TransactionError, QString::number(code)),
             file);
    }
}

std::exception_ptr attempt(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

void StoreEmptying::deleteAllRows(const QSqlDatabase& db, bool recordEraseOwed) {
    for (const EntitySchema* schema : LibraryStore::allModels()) {
        QSqlQuery q(db);
        if (!q.exec(schema->deleteAllSql()))
            throw StoreError(q.lastError());
    }
    if (!recordEraseOwed)
        return;
    QSqlQuery q(db);
    q.prepare(KVMetadata::schema().insertSql());
    q.addBindValue(QString::fromLatin1(KVMetadataKey::eraseOwed));
    q.addBindValue(QStringLiteral("1"));
    if (!q.exec())
        throw StoreError(q.lastError());
}

void StoreEmptying::erase(const QSqlDatabase& db, const QString& file, bool rebuild) {
    // Pages freed before deletions were overwritten (a file of an earlier version) go with the
    // rebuild; the rebuild's own pages pass through the log, which is then folded and emptied.
    if (rebuild)
        exec(db, QStringLiteral("VACUUM"), file);
    QSqlQuery q(db);
    if (!(q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next()))
        fail(q.lastError(), file);
    if (q.value(0).toInt() != 0)
        throw StoreBusyError(file, QStringLiteral("The library's log is in use by another program and could not be "
                                                  "emptied."));
}

StoreEmptyingOutcome StoreEmptying::run(const QString& file, Steps steps, StoreDiskSync& diskSync) {
    StoreEmptyingOutcome outcome;
    std::exception_ptr& first = steps == Steps::emptyAndErase ? outcome.emptyFailure : outcome.eraseFailure;
    StoreReaders::Emptying emptying(file);
    const QString name = QStringLiteral("cadrel-emptying-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        first = attempt([&] {
            if (!db.open())
                fail(db.lastError(), file);
        });
        if (!first && steps == Steps::emptyAndErase) {
            outcome.emptyFailure = attempt([&] {
                // The file is replaced by an empty library of the same schema in one commit, so
                // nothing of the library's rows is read or rewritten: the pages that held them are
                // cut from the file when the log is folded back (the erase), as a rebuild's would be.
                const QString imageName = name + QStringLiteral("-image");
                std::exception_ptr failure;
                {
                    QSqlDatabase image = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), imageName);
                    image.setDatabaseName(QStringLiteral(":memory:"));
                    failure = attempt([&] {
                        if (!image.open())
                            fail(image.lastError(), file);
                        buildEmptyImage(db, image, file);
                        // Committed to the disk before the owed emptying's record goes.
                        exec(db, QStringLiteral("PRAGMA synchronous = FULL"), file);
                        const auto turn = diskSync.writeTurn();
                        replaceWith(db, image, file);
                    });
                    image.close();
                }
                QSqlDatabase::removeDatabase(imageName);
                if (failure)
                    std::rethrow_exception(failure);
            });
        }
        if (!outcome.emptyFailure && !outcome.eraseFailure) {
            outcome.eraseFailure = attempt([&] {
                // The emptying's commit is on the disk (its record of the owed erase with it): what
                // follows makes nothing durable that the log's fold does not, and a rebuild lost to
                // a power cut is owed still.
                exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"), file);
                // Nothing of this program keeps the log from being cut.
                emptying.endReads();
                diskSync.foldSettled().waitForFinished();
                const auto turn = diskSync.writeTurn();
                // An emptying's file was just written whole: only an erase on its own rebuilds.
                erase(db, file, steps == Steps::eraseOnly);
                // Only the kept copies are left to whoever finishes the erase: the file is not
                // rebuilt a second time.
                QSqlQuery q(db);
                q.prepare(QStringLiteral("UPDATE \"%1\" SET \"value\" = ? WHERE \"key\" = ?")
                              .arg(KVMetadata::schema().table));
                q.addBindValue(QString::fromLatin1(KVMetadataKey::eraseOwedCopiesOnly));
                q.addBindValue(QString::fromLatin1(KVMetadataKey::eraseOwed));
                if (!q.exec())
                    qCWarning(lcStore) << "The erase done could not be recorded:" << q.lastError().text();
            });
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return outcome;
}

} // namespace cadrel::core
