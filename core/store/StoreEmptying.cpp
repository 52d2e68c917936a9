#include "core/store/StoreEmptying.h"

#include "core/store/KVMetadata.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreDiskSync.h"
#include "core/store/StoreError.h"
#include "core/store/StoreLog.h"
#include "core/store/StoreReaders.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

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

void StoreEmptying::erase(const QSqlDatabase& db, const QString& file) {
    // Pages freed before deletions were overwritten (a file of an earlier version) go with the
    // rebuild; the rebuild's own pages pass through the log, which is then folded and emptied.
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
            // The deletions visit every page of the library: through the memory map the store
            // reads by, they take the pages the system holds already instead of a read call each.
            exec(db, QStringLiteral("PRAGMA mmap_size = %1").arg(LibraryStore::memoryMapBytes), file);
        });
        if (!first && steps == Steps::emptyAndErase) {
            outcome.emptyFailure = attempt([&] {
                // The deleted rows are left where they stand: the rebuild drops them all at once,
                // where overwriting each would first write the whole library to the log again.
                exec(db, QStringLiteral("PRAGMA secure_delete = OFF"), file);
                // Committed to the disk before the owed emptying's record goes.
                exec(db, QStringLiteral("PRAGMA synchronous = FULL"), file);
                const auto turn = diskSync.writeTurn();
                if (!db.transaction())
                    fail(db.lastError(), file);
                try {
                    deleteAllRows(db, true);
                    if (!db.commit())
                        fail(db.lastError(), file);
                } catch (...) {
                    db.rollback();
                    throw;
                }
            });
        }
        if (!outcome.emptyFailure && !outcome.eraseFailure) {
            outcome.eraseFailure = attempt([&] {
                // The deletions' commit is on the disk (its record of the owed erase with it): what
                // follows makes nothing durable that the log's fold does not, and a rebuild lost to
                // a power cut is owed still.
                exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"), file);
                // Nothing of this program keeps the log from being cut.
                emptying.endReads();
                diskSync.foldSettled().waitForFinished();
                const auto turn = diskSync.writeTurn();
                erase(db, file);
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
