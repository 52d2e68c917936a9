/*
 * Holds one collection as a set of attributes behind getters and setters. The setters hand the
 * field and its new value to assign, so changes take one common path that a direct write to
 * m_attributes would go around. The static schema and the row functions tie the attributes to a
 * table row by position, and the sync state is kept as raw text that becomes an enum on reading.
 */
#pragma once

#include "core/store/EntitySchema.h"
#include "core/store/StoreEntity.h"
#include "core/store/SyncState.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QSqlQuery;

namespace cadrel::core {

template <typename E> class EntityTable;
// A declaration is enough here, since apply takes a reference and toAPI just names the type in its
// return. Code that calls either needs the full type.
struct PromptCollection;

// The store's copy of a collection, with when it was created here and its sync state.
class CachedCollection final : public StoreEntity {
public:
    using Key = qint64;

    // Fields follow the column order of schema(). An absent optional and an empty text are
    // different states, which is why isSoftDeleted tests for presence and not for content.
    struct Attributes {
        qint64 id = 0;
        QString name;
        std::optional<QString> icon;
        std::optional<qint64> parentId;
        qint64 sortOrder = 0;
        qint64 promptCount = 0;
        std::optional<QString> shareToken;
        std::optional<QString> createdAt;
        std::optional<QString> deletedAt;
        std::optional<QString> contentUpdatedAt;
        QDateTime localModifiedAt;
        // A collection built without an explicit state starts as synced.
        QString syncStateRaw = QStringLiteral("synced");
    };

    // The initial values are moved straight in and do not go through assign.
    explicit CachedCollection(Attributes attributes) : m_attributes(std::move(attributes)) {}

    qint64 id() const { return m_attributes.id; }
    // The one setter here that passes true to assign: id is also what key() returns and the column
    // with the unique index.
    void setId(qint64 value) { assign(m_attributes.id, value, true); }
    const QString& name() const { return m_attributes.name; }
    void setName(QString value) { assign(m_attributes.name, std::move(value)); }
    const std::optional<QString>& icon() const { return m_attributes.icon; }
    void setIcon(std::optional<QString> value) { assign(m_attributes.icon, std::move(value)); }
    std::optional<qint64> parentId() const { return m_attributes.parentId; }
    void setParentId(std::optional<qint64> value) { assign(m_attributes.parentId, value); }
    qint64 sortOrder() const { return m_attributes.sortOrder; }
    void setSortOrder(qint64 value) { assign(m_attributes.sortOrder, value); }
    qint64 promptCount() const { return m_attributes.promptCount; }
    void setPromptCount(qint64 value) { assign(m_attributes.promptCount, value); }
    const std::optional<QString>& shareToken() const { return m_attributes.shareToken; }
    void setShareToken(std::optional<QString> value) { assign(m_attributes.shareToken, std::move(value)); }
    const std::optional<QString>& createdAt() const { return m_attributes.createdAt; }
    void setCreatedAt(std::optional<QString> value) { assign(m_attributes.createdAt, std::move(value)); }
    const std::optional<QString>& deletedAt() const { return m_attributes.deletedAt; }
    void setDeletedAt(std::optional<QString> value) { assign(m_attributes.deletedAt, std::move(value)); }
    const std::optional<QString>& contentUpdatedAt() const { return m_attributes.contentUpdatedAt; }
    void setContentUpdatedAt(std::optional<QString> value) {
        assign(m_attributes.contentUpdatedAt, std::move(value));
    }
    const QDateTime& localModifiedAt() const { return m_attributes.localModifiedAt; }
    void setLocalModifiedAt(QDateTime value) { assign(m_attributes.localModifiedAt, std::move(value)); }
    const QString& syncStateRaw() const { return m_attributes.syncStateRaw; }
    void setSyncStateRaw(QString value) { assign(m_attributes.syncStateRaw, std::move(value)); }

    // Unknown raw text reads as synced.
    SyncState syncState() const { return SyncStates::fromStored(m_attributes.syncStateRaw); }
    // Goes through the raw setter, so the row holds the enum's own spelling of the state.
    void setSyncState(SyncState state) { setSyncStateRaw(SyncStates::rawValue(state)); }
    // An empty deletion stamp counts as deleted.
    bool isSoftDeleted() const { return m_attributes.deletedAt.has_value(); }

    // Takes a service record over; id, createdAt and the local attributes stay as they are.
    void apply(const PromptCollection& record);
    // The service record rebuilt from the attributes; absent when it does not decode.
    std::optional<PromptCollection> toAPI() const;

    // Changes as soon as setId runs, so a lookup built on the old key no longer matches.
    Key key() const { return m_attributes.id; }
    const Attributes& attributes() const { return m_attributes; }

    static const EntitySchema& schema();
    void bindValues(QSqlQuery& query) const;
    // Expects a row shaped by selectAllSql, with the columns at their schema positions. The query
    // is read where it stands and is not advanced.
    static Attributes attributesFromRow(const QSqlQuery& query);

private:
    // Lets EntityTable reach m_attributes without the setters.
    template <typename E> friend class EntityTable;

    Attributes m_attributes;
};

using CachedCollectionPtr = std::shared_ptr<CachedCollection>;

} // namespace cadrel::core
