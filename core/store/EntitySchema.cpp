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
        if (i == 0)
            def += QStringLiteral(" NOT NULL");
        defs << def;
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(quoted(table), defs.join(QStringLiteral(", ")));
}

QString EntitySchema::createUniqueIndexSql() const {
    return QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(quoted(table + QStringLiteral("_") + columns.first().name), quoted(table),
             quoted(columns.first().name));
}

QString EntitySchema::selectAllSql() const {
    QStringList selected;
    for (const Column& column : columns) {
        const QString name = quoted(column.name);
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

QString EntitySchema::updateSql() const {
    QStringList sets;
    for (const QString& name : quotedNames(columns))
        sets << name + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
        .arg(quoted(table), sets.join(QStringLiteral(", ")));
}

QString EntitySchema::updateKeepingStoredTextsSql() const {
    // Every column keeps its parameter, so one binding serves both statements; the one of a text
    // read on demand is bound null and the column keeps its value.
    QStringList sets;
    for (const Column& column : columns) {
        const QString name = quoted(column.name);
        sets << (column.readOnDemand ? QStringLiteral("%1 = coalesce(?, %1)").arg(name)
                                     : name + QStringLiteral(" = ?"));
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
        .arg(quoted(table), sets.join(QStringLiteral(", ")));
}

QString EntitySchema::deleteSql() const {
    return QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table));
}

QString EntitySchema::deleteAllSql() const {
    return QStringLiteral("DELETE FROM %1").arg(quoted(table));
}

} // namespace cadrel::core
