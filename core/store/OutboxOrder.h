#pragma once

#include "core/store/WriteOp.h"

#include <QList>
#include <QString>

class QSqlDatabase;

namespace cadrel::core {

// The outbox is sent in the order the user made the changes: the order its table numbers its rows
// in (the "sequence" column, SQLite's AUTOINCREMENT row id, which never goes back and which no
// clock setting moves). A queued operation's time (WriteOp::createdAt) is only for people.
namespace OutboxOrder {

inline const QString sequenceColumn = QStringLiteral("sequence");

// The outbox table as the store makes it, or a table of its shape under another name.
QString createTableSql(const QString& named = {});
// Whether a file's outbox table keeps the sequence (one written by an older version does not).
bool keepsSequence(const QSqlDatabase& db);
// Puts operations read in the order their rows entered a table without the sequence into the order
// the program that wrote it sent them: by the time each was queued, then entry.
void intoOlderQueueOrder(QList<WriteOpPtr>& ops);
// An operation's place in the queue: later changes have higher ones; one not saved yet comes last.
qint64 position(const WriteOp& op);

} // namespace OutboxOrder

} // namespace cadrel::core
