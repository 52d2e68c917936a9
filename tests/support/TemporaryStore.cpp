/*
 * Opens stores over the one temporary file and runs raw SQL on it through a separate SQLite
 * connection that lasts for a single call.
 */
#include "tests/support/TemporaryStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace cadrel::test {

std::unique_ptr<core::LibraryStore> TemporaryStore::open() const {
    return std::make_unique<core::LibraryStore>(config());
}

bool TemporaryStore::execSql(const QString& sql) const {
    const QString name = QStringLiteral("temporary-store-sql");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(storePath());
        if (db.open()) {
            QSqlQuery query(db);
            // Qt's SQLite driver takes one statement per exec, so two joined by a semicolon fail.
            done = query.exec(sql);
            EXPECT_TRUE(done) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        } else {
            ADD_FAILURE() << "cannot open " << storePath().toStdString() << ": "
                          << db.lastError().text().toStdString();
        }
    }
    // The block above has already destroyed db and query; removing a connection still in use makes
    // Qt warn.
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace cadrel::test
