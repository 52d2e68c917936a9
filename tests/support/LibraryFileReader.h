#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

#include <utility>

namespace cadrel::test {

// Another program holding a snapshot of the library file until letGo(), as a browser of the file
// or a backup tool reading it does: read-only, so its going folds nothing back into the file.
struct LibraryFileReader {
    QString name = QStringLiteral("other-program-reading");
    explicit LibraryFileReader(const QString& file) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open());
        EXPECT_TRUE(db.transaction());
        QSqlQuery read(db);
        EXPECT_TRUE(read.exec(QStringLiteral("SELECT count(*) FROM CachedPrompt")) && read.next());
    }
    void letGo() {
        if (name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(std::exchange(name, QString()));
    }
    ~LibraryFileReader() { letGo(); }
};

} // namespace cadrel::test
