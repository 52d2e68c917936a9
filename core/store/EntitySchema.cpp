/*
 * Builds the SQL for one table from its name and column list, without running any of it.
 * Placeholders follow the column order, with the rowid last in an update, so that one binding
 * routine per entity fits the insert and the update forms. Rows are addressed by rowid, and the
 * first column serves as the entity's unique key.
 */
#include "core/store/EntitySchema.h"

#include <QStringList>

namespace cadrel::core {
namespace {

QString quoted(const QString& name) {
    return u'"' + name + u'"';
}

QStringList quotedNames(const QList<EntitySchema::Column>& columns) {
    QStringList names;
    for (const auto& column : columns)
        names << quoted(column.name);
    return names;
}

} // namespace

QString EntitySchema::createTableSql() const {
    QStringList defs;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QString def = quoted(columns[i].name) + u' ' + columns[i].sqlType;
        // Just the key must be present; the other columns accept NULL, which absent optionals rely
        // on.
        if (i == 0)
            def += QStringLiteral(" NOT NULL");
        defs << def;
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(quoted(table), defs.join(QStringLiteral(", ")));
}

// Uniqueness comes from this index, as the table itself declares no primary key. For CachedPrompt
// the index is named CachedPrompt_id.
QString EntitySchema::createUniqueIndexSql() const {
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(quoted(table + QStringLiteral("_") + columns.first().name), quoted(table),
             quoted(columns.first().name));
}

QString EntitySchema::selectAllSql() const {
    QStringList selected;
    for (const Column& column : columns) {
        const QString name = quoted(column.name);
        // NULL holds the column's place, so the positions after it stay the same for code that
        // reads by index.
        selected << (column.readOnDemand ? QStringLiteral("NULL") : name);
    }
    return QStringLiteral("SELECT %1, rowid FROM %2").arg(selected.join(QStringLiteral(", ")), quoted(table));
}

QString EntitySchema::insertSql() const {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(table), quotedNames(columns).join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}

QString EntitySchema::updateSql(bool setsKey) const {
    return updateSql(setsKey, false);
}

QString EntitySchema::updateKeepingStoredTextsSql(bool setsKey) const {
    return updateSql(setsKey, true);
}

// One binding serves every form. The key's parameter goes unused when the key is left out (setting
// it, even to the value it has, rewrites its index entry); the one of a text read on demand is
// bound null where the column keeps its value.
QString EntitySchema::updateSql(bool setsKey, bool keepsStoredTexts) const {
    QStringList sets;
    // Without the key, the WITH clause takes up its parameter. For the 12 columns of
    // CachedCollection, position 0 goes to that clause, 1 to 11 to the SET list and 12 to the
    // rowid, the same places as when the key is set.
    for (qsizetype i = setsKey ? 0 : 1; i < columns.size(); ++i) {
        const QString name = quoted(columns[i].name);
        // For promptText this gives "promptText" = coalesce(?, "promptText"): null keeps the
        // stored text, and a value replaces it.
        sets << (keepsStoredTexts && columns[i].readOnDemand
                     ? QStringLiteral("%1 = coalesce(?, %1)").arg(name)
                     : name + QStringLiteral(" = ?"));
    }
    return QStringLiteral("%1UPDATE %2 SET %3 WHERE rowid = ?")
        .arg(setsKey ? QString() : QStringLiteral("WITH unused(key) AS (SELECT ?) "), quoted(table),
             sets.join(QStringLiteral(", ")));
}

QString EntitySchema::deleteSql() const {
    return QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table));
}

// Empties the table but leaves it and its index in place.
QString EntitySchema::deleteAllSql() const {
    return QStringLiteral("DELETE FROM %1").arg(quoted(table));
}

} // namespace cadrel::core
