/*
 * Builds the outbox table's SQL with a numbered row-id column added, and orders queued operations
 * by that number or, for tables lacking it, by time.
 */
#include "core/store/OutboxOrder.h"

#include "core/store/EntitySchema.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace cadrel::core::OutboxOrder {

QString createTableSql(const QString& named) {
    const EntitySchema& schema = WriteOp::schema();
    EntitySchema table = schema;
    if (!named.isEmpty())
        table.table = named;
    // The entity's columns, then the row id under its own name.
    QString sql = table.createTableSql();
    // Drops the closing parenthesis so the sequence column can follow the others; the entity's
    // statement must therefore end in exactly that character.
    sql.chop(1);
    return sql + QStringLiteral(", \"%1\" INTEGER PRIMARY KEY AUTOINCREMENT)").arg(sequenceColumn);
}

bool keepsSequence(const QSqlDatabase& db) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(WriteOp::schema().table)))
        return false;
    // A missing table yields no rows here, so it too counts as keeping no sequence.
    while (q.next()) {
        if (q.value(1).toString() == sequenceColumn)
            return true;
    }
    return false;
}

void intoOlderQueueOrder(QList<WriteOpPtr>& ops) {
    std::stable_sort(ops.begin(), ops.end(), [](const WriteOpPtr& a, const WriteOpPtr& b) {
        return a->createdAt() < b->createdAt();
    });
}

qint64 position(const WriteOp& op) {
    // Ids 3 and 7 keep their order, and an id of 0 or less sorts after both.
    return op.persistentId() > 0 ? op.persistentId() : std::numeric_limits<qint64>::max();
}

} // namespace cadrel::core::OutboxOrder
