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
        // Read back as its UTF-8 bytes (for LazyText), not as a decoded string.
        bool readAsUtf8 = false;
    };

    QString table;
    QList<Column> columns;

    QString createTableSql() const;
    QString createUniqueIndexSql() const;
    QString selectAllSql() const; // the columns in order, then rowid
    QString insertSql() const;
    QString updateSql() const; // binds the columns in order, then rowid
    QString deleteSql() const; // binds rowid
    QString deleteAllSql() const;
};

} // namespace cadrel::core
