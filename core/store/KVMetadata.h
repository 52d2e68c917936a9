/*
 * Holds one key/value record as a single attributes struct, which EntityTable copies as a snapshot
 * when a saved record is about to change.
 */
#pragma once

#include "core/store/EntitySchema.h"
#include "core/store/StoreEntity.h"

#include <QString>

#include <memory>

class QSqlQuery;

namespace cadrel::core {

template <typename E> class EntityTable;

// A key/value record of the store (the change pull's cursor and since values).
class KVMetadata final : public StoreEntity {
public:
    using Key = QString;

    struct Attributes {
        QString key;
        QString value;
    };

    KVMetadata(QString key, QString value) : m_attributes{std::move(key), std::move(value)} {}
    explicit KVMetadata(Attributes attributes) : m_attributes(std::move(attributes)) {}

    const QString& key() const { return m_attributes.key; }
    // The true marks a key change, on which EntityTable rebuilds its key index and lets the update
    // set the key column.
    void setKey(QString key) { assign(m_attributes.key, std::move(key), true); }
    const QString& value() const { return m_attributes.value; }
    void setValue(QString value) { assign(m_attributes.value, std::move(value)); }

    const Attributes& attributes() const { return m_attributes; }

    static const EntitySchema& schema();
    void bindValues(QSqlQuery& query) const;
    static Attributes attributesFromRow(const QSqlQuery& query);

private:
    // EntityTable::discard() puts a snapshot back straight into m_attributes, past the setters, so
    // the restore is not staged as another change.
    template <typename E> friend class EntityTable;

    Attributes m_attributes;
};

using KVMetadataPtr = std::shared_ptr<KVMetadata>;

} // namespace cadrel::core
