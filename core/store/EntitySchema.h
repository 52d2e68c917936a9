#pragma once

#include <QList>
#include <QString>

namespace cadrel::core {

// One table of the store file: the entity's attributes in declaration order. The first column is
// the entity's unique attribute.
struct EntitySchema {
    struct Column {
        QString name;
        QString sqlType; // "INTEGER" or "TEXT"
        // Left out of the first read of the table: read later, by row, as UTF-8 (LazyText).
        bool readOnDemand = false;
    };

    QString table;
    QList<Column> columns;

    QString createTableSql() const;
    QString createUniqueIndexSql() const;
    QString selectAllSql() const; // the columns in order (NULL for those read on demand), then rowid
    QString insertSql() const;
    // Binds the columns in order, then rowid; setsKey false leaves the first column as it is.
    QString updateSql(bool setsKey = true) const;
    // The same bindings, leaving the columns read on demand as they are (bind them null).
    QString updateKeepingStoredTextsSql(bool setsKey = true) const;
    QString deleteSql() const; // binds rowid
    QString deleteAllSql() const;

private:
    QString updateSql(bool setsKey, bool keepsStoredTexts) const;
};

} // namespace cadrel::core
