/*
 * Turns a queued write into a table row and back, and tells which records it concerns. A new
 * operation has its payload written out as JSON text, while one loaded from a row starts with only
 * a marker for it, and payload() parses the text when asked. The schema, the binding and the row
 * reader share one column order.
 */
#include "core/store/WriteOp.h"

#include "core/store/JsonText.h"
#include "core/store/SqlValues.h"

#include <QJsonArray>
#include <QSqlQuery>

namespace cadrel::core {

// Fills Attributes by position, so a field added or moved in the struct has to follow here and in
// attributesFromRow.
WriteOp::WriteOp(const QUuid& id, WriteOpKind kind, std::optional<qint64> targetId,
                 const QJsonObject& payload, std::optional<QString> lastSeenContentUpdatedAt)
    : m_attributes{id,
                   WriteOpKinds::rawValue(kind),
                   targetId,
                   JsonText::writeObject(payload),
                   std::move(lastSeenContentUpdatedAt),
                   QDateTime::currentDateTimeUtc(),
                   0,
                   std::nullopt,
                   WriteOpStatuses::rawValue(WriteOpStatus::pending)} {}

// A reorder takes its records from the payload and ignores targetId: items with ids 4 and 9 give
// {true, 4} and {true, 9}. Another kind gives its target alone, so a promptUpdate on 7 gives
// {false, 7}, and an operation without a target gives an empty list. Repeated ids in a reorder are
// not merged.
QList<WriteOp::NamedRecord> WriteOp::namedRecords() const {
    const WriteOpKind kind = this->kind();
    QList<NamedRecord> named;
    if (kind == WriteOpKind::collectionReorder) {
        for (const QJsonValue& item : payload().value(QStringLiteral("items")).toArray()) {
            const QJsonValue id = item.toObject().value(QStringLiteral("id"));
            if (id.isDouble())
                named.append({true, static_cast<qint64>(id.toDouble())});
        }
    } else if (targetId()) {
        named.append({WriteOpKinds::isCollectionKind(kind), *targetId()});
    }
    return named;
}

QJsonObject WriteOp::payload() const {
    return JsonText::readObject(m_attributes.payloadJSON.utf8());
}

const EntitySchema& WriteOp::schema() {
    // Column order is a contract: createdAt, sixth here, is bound at 5 and read from value 5.
    static const EntitySchema schema{QStringLiteral("WriteOp"),
                                     {{QStringLiteral("id"), QStringLiteral("TEXT")},
                                      {QStringLiteral("kindRaw"), QStringLiteral("TEXT")},
                                      {QStringLiteral("targetId"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("payloadJSON"), QStringLiteral("TEXT"), true},
                                      {QStringLiteral("lastSeenContentUpdatedAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("createdAt"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("attempts"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("lastError"), QStringLiteral("TEXT")},
                                      {QStringLiteral("statusRaw"), QStringLiteral("TEXT")}}};
    return schema;
}

void WriteOp::bindValues(QSqlQuery& query, bool withStoredTexts) const {
    const Attributes& a = m_attributes;
    query.bindValue(0, SqlValues::of(a.id));
    query.bindValue(1, SqlValues::of(a.kindRaw));
    query.bindValue(2, SqlValues::of(a.targetId));
    // text() is called only when the payload is to be written, so a statement that leaves it alone
    // does not ask for it.
    query.bindValue(3, withStoredTexts ? SqlValues::of(a.payloadJSON.text()) : QVariant());
    query.bindValue(4, SqlValues::of(a.lastSeenContentUpdatedAt));
    query.bindValue(5, SqlValues::of(a.createdAt));
    query.bindValue(6, SqlValues::of(a.attempts));
    query.bindValue(7, SqlValues::of(a.lastError));
    query.bindValue(8, SqlValues::of(a.statusRaw));
}

WriteOp::Attributes WriteOp::attributesFromRow(const QSqlQuery& q) {
    using namespace SqlValues;
    // The payload is read on demand (the table's source is attached by the store).
    return {uuid(q.value(0)),    text(q.value(1)),         optionalInteger(q.value(2)),
            LazyText::stored(),  optionalText(q.value(4)), dateTime(q.value(5)),
            integer(q.value(6)), optionalText(q.value(7)), text(q.value(8))};
}

} // namespace cadrel::core
