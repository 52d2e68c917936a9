/*
 * Carries a collection between the service record, the in-memory attributes and a row of its
 * table. An incoming record goes through the setters, toAPI goes the other way by way of JSON, and
 * bindValues and attributesFromRow write and read a row by position. The column order in schema()
 * is the contract those two share, so a column added or moved there has to change in both of them
 * as well.
 */
#include "core/store/CachedCollection.h"

#include "core/models/PromptCollection.h"
#include "core/store/SqlValues.h"

#include <QJsonObject>
#include <QSqlQuery>

namespace cadrel::core {

// Uses the setters instead of writing m_attributes, so that each value taken over passes through
// assign.
void CachedCollection::apply(const PromptCollection& record) {
    setName(record.name);
    setIcon(record.icon);
    setParentId(record.parentId);
    setSortOrder(record.sortOrder);
    setPromptCount(record.promptCount);
    setShareToken(record.shareToken);
    setDeletedAt(record.deletedAt);
    setContentUpdatedAt(record.contentUpdatedAt);
}

std::optional<PromptCollection> CachedCollection::toAPI() const {
    const Attributes& a = m_attributes;
    QJsonObject o{{"id", a.id}, {"name", a.name}, {"sortOrder", a.sortOrder}, {"promptCount", a.promptCount}};
    // An absent optional leaves its key out of the object rather than writing a JSON null.
    const auto put = [&o](const char* key, const auto& value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    put("icon", a.icon);
    put("parentId", a.parentId);
    put("shareToken", a.shareToken);
    put("createdAt", a.createdAt);
    put("deletedAt", a.deletedAt);
    // This key is in snake case, unlike the others here and unlike the column name
    // contentUpdatedAt.
    put("content_updated_at", a.contentUpdatedAt);
    return PromptCollection::fromJson(o);
}

// Built once, on the first call. id has to stay first, because EntitySchema puts the unique index
// on the first column and leaves that column out of updates that keep the key.
const EntitySchema& CachedCollection::schema() {
    static const EntitySchema schema{QStringLiteral("CachedCollection"),
                                     {{QStringLiteral("id"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("name"), QStringLiteral("TEXT")},
                                      {QStringLiteral("icon"), QStringLiteral("TEXT")},
                                      {QStringLiteral("parentId"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("sortOrder"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("promptCount"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("shareToken"), QStringLiteral("TEXT")},
                                      {QStringLiteral("createdAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("deletedAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("contentUpdatedAt"), QStringLiteral("TEXT")},
                                      {QStringLiteral("localModifiedAt"), QStringLiteral("INTEGER")},
                                      {QStringLiteral("syncStateRaw"), QStringLiteral("TEXT")}}};
    return schema;
}

// Fills positions 0 to 11. An update also needs the rowid, at position 12, which is left to the
// caller.
void CachedCollection::bindValues(QSqlQuery& query) const {
    const Attributes& a = m_attributes;
    query.bindValue(0, SqlValues::of(a.id));
    query.bindValue(1, SqlValues::of(a.name));
    query.bindValue(2, SqlValues::of(a.icon));
    query.bindValue(3, SqlValues::of(a.parentId));
    query.bindValue(4, SqlValues::of(a.sortOrder));
    query.bindValue(5, SqlValues::of(a.promptCount));
    query.bindValue(6, SqlValues::of(a.shareToken));
    query.bindValue(7, SqlValues::of(a.createdAt));
    query.bindValue(8, SqlValues::of(a.deletedAt));
    query.bindValue(9, SqlValues::of(a.contentUpdatedAt));
    query.bindValue(10, SqlValues::of(a.localModifiedAt));
    query.bindValue(11, SqlValues::of(a.syncStateRaw));
}

CachedCollection::Attributes CachedCollection::attributesFromRow(const QSqlQuery& q) {
    using namespace SqlValues;
    Attributes a;
    a.id = integer(q.value(0));
    a.name = text(q.value(1));
    a.icon = optionalText(q.value(2));
    a.parentId = optionalInteger(q.value(3));
    a.sortOrder = integer(q.value(4));
    a.promptCount = integer(q.value(5));
    a.shareToken = optionalText(q.value(6));
    a.createdAt = optionalText(q.value(7));
    a.deletedAt = optionalText(q.value(8));
    a.contentUpdatedAt = optionalText(q.value(9));
    // Stored as an integer, whereas the stamps above stay text as the service sent them.
    a.localModifiedAt = dateTime(q.value(10));
    a.syncStateRaw = text(q.value(11));
    return a;
}
} // namespace cadrel::core
