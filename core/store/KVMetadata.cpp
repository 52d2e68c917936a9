/*
 * Maps a key/value record to its table row and back; the schema, the bindings and the row reads
 * must agree on key at position 0 and value at 1.
 */
#include "core/store/KVMetadata.h"

#include "core/store/SqlValues.h"

#include <QSqlQuery>

namespace cadrel::core {

const EntitySchema& KVMetadata::schema() {
    static const EntitySchema schema{
        QStringLiteral("KVMetadata"),
        {{QStringLiteral("key"), QStringLiteral("TEXT")}, {QStringLiteral("value"), QStringLiteral("TEXT")}}};
    return schema;
}

// For an update, EntityTable::write() binds the row id after these, at position 2.
void KVMetadata::bindValues(QSqlQuery& query) const {
    query.bindValue(0, SqlValues::of(m_attributes.key));
    query.bindValue(1, SqlValues::of(m_attributes.value));
}

KVMetadata::Attributes KVMetadata::attributesFromRow(const QSqlQuery& query) {
    return {SqlValues::text(query.value(0)), SqlValues::text(query.value(1))};
}

} // namespace cadrel::core
