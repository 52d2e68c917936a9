/*
 * Looks for damage through a raw SQLite connection, stopping at the first problem. Statement turns
 * each SQLite failure into a StoreError, and damageInside() sorts those by cause: damage met while
 * reading becomes a finding, anything else goes on to the caller as an exception.
 */
#include "core/store/StoreDamageCheck.h"

#include "core/store/CachedPrompt.h"
#include "core/store/LibraryStore.h"
#include "core/store/StoreError.h"

#include <QSqlError>

#include <sqlite3.h>

namespace cadrel::core::StoreDamageCheck {
namespace {

// SQLite's own words and code, classed as every other store failure is.
StoreError failure(sqlite3* db) {
    // The extended code goes in as the native error code, so StoreError can tell the causes apart.
    const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                          QString::number(sqlite3_extended_errcode(db)));
    return StoreError(error);
}

// Owns one prepared statement. If preparing fails, the constructor throws and the destructor does
// not run, but SQLite has then left the pointer null, so nothing leaks.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) : m_db(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            throw failure(db);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True while there is a row; throws when the statement failed.
    bool next() {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        throw failure(m_db);
    }
    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

std::optional<QString> problemInside(sqlite3* db) {
    const QString promptTable = CachedPrompt::schema().table;
    for (const EntitySchema* schema : LibraryStore::allModels()) {
        if (schema->table == promptTable) {
            const QString index = schema->table + QStringLiteral("_") + schema->columns.first().name;
            // NOT INDEXED forces the walk through the table; without it SQLite may count through
            // an index, and both numbers could come from the same pages. 500 rows against 499
            // index entries is reported as damage.
            Statement counts(db, QStringLiteral("SELECT (SELECT count(*) FROM \"%1\" NOT INDEXED), "
                                                "(SELECT count(*) FROM \"%1\" INDEXED BY \"%2\")")
                                     .arg(schema->table, index));
            if (!counts.next())
                throw failure(db);
            if (counts.integer(0) != counts.integer(1))
                return QStringLiteral("the prompts and their index disagree");
            continue;
        }
        Statement check(db, QStringLiteral("PRAGMA quick_check(\"%1\")").arg(schema->table));
        // A sound table yields the single row "ok"; any other row describes a problem, and the
        // first is returned.
        while (check.next()) {
            if (check.text(0) != QLatin1String("ok"))
                return check.text(0);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> damageInside(sqlite3* db) {
    try {
        return problemInside(db);
    } catch (const StoreError& error) {
        if (error.cause() == StoreError::Cause::damaged)
            return error.reason();
        // Only the connection is known here, so the path is left empty.
        if (error.cause() == StoreError::Cause::busy)
            throw StoreBusyError(QString(), error.reason());
        throw;
    }
}

} // namespace cadrel::core::StoreDamageCheck
