/*
 * Streams CachedPrompt rows to a callback one at a time over its own read-only connection. False
 * means the open or query failed or the read was cut short; the callback may already have received
 * rows by then.
 */
#include "core/store/StoredPromptTexts.h"

#include "core/store/StoreReaders.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace cadrel::core {

bool StoredPromptTexts::read(const QString& storePath, const std::function<void(const Row&)>& each) {
    static QAtomicInteger<quint64> counter;
    // Qt's connection names are process-wide, so a number per call keeps concurrent reads apart.
    const QString name = QStringLiteral("cadrel-stored-texts-%1").arg(++counter);
    bool complete = false;
    // An emptying of the file ends the read: its snapshot would keep the emptying's erase waiting.
    const StoreReaders::Read reading(storePath);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(storePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("SELECT id, title, promptDescription, CAST(promptText AS BLOB) "
                                      "FROM CachedPrompt"))) {
                Row row;
                while (!reading.stopped() && q.next()) {
                    row.id = q.value(0).toLongLong();
                    row.title = q.value(1).toString();
                    row.description = q.value(2).toString();
                    const QByteArray body = q.value(3).toByteArray();
                    row.bodyUtf8 = body;
                    each(row);
                }
                // next() returns false at the last row and on an error alike; only lastError()
                // tells them apart.
                complete = !reading.stopped() && !q.lastError().isValid();
                q.finish();
            }
        }
        db.close();
    }
    // Qt wants every QSqlDatabase and QSqlQuery on the connection destroyed before its removal,
    // hence the inner scope.
    QSqlDatabase::removeDatabase(name);
    return complete;
}

} // namespace cadrel::core
