#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <utility>

namespace cadrel::test {

// Another program holding the library file's write lock until letGo(), as an SQLite tool inside
// BEGIN IMMEDIATE does; nothing it holds is written.
class LibraryFileWriter {
public:
    explicit LibraryFileWriter(const QString& file) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    LibraryFileWriter(const LibraryFileWriter&) = delete;
    LibraryFileWriter& operator=(const LibraryFileWriter&) = delete;
    ~LibraryFileWriter() { letGo(); }

    bool held() const { return m_held; }
    void letGo() {
        if (m_name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(std::exchange(m_name, QString()));
        m_held = false;
    }

private:
    QString m_name = QStringLiteral("other-program-writing");
    bool m_held = false;
};

} // namespace cadrel::test
