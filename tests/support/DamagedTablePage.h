#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace cadrel::test {

// Overwrites the first page of a table in a store's file in place, as a failing disk or another
// program would, while the store may be open: its next read of that table finds the file damaged.
// Whatever the write-ahead log held is in the file first, so the page read is the one overwritten.
inline bool damageTablePage(const QString& storePath, const QString& table) {
    const QString name = QStringLiteral("damage-table-page");
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(storePath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) &&
                q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
                pageSize = q.value(0).toLongLong();
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"));
            q.addBindValue(table);
            if (q.exec() && q.next())
                page = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (page <= 1 || pageSize <= 0)
        return false;
    QFile file(storePath);
    return file.open(QIODevice::ReadWrite) && file.seek((page - 1) * pageSize) &&
           file.write(QByteArray(pageSize, char(0x5a))) == pageSize;
}

} // namespace cadrel::test
