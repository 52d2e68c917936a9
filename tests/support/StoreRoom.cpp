#include "tests/support/StoreRoom.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace cadrel::test {
namespace {

// SQLite's own default, far above any test's store.
constexpr qint64 kUnlimitedPages = 1073741823;

// Sets the page limit on each open connection to the file; pages: the limit, or none for the
// file's current size.
bool limitPages(const QString& storePath, std::optional<qint64> pages) {
    const QFileInfo store(storePath);
    int limited = 0;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() || QFileInfo(db.databaseName()) != store)
            continue;
        QSqlQuery query(db);
        qint64 limit = pages.value_or(0);
        if (!pages) {
            if (!query.exec(QStringLiteral("PRAGMA page_count")) || !query.next()) {
                ADD_FAILURE() << "page_count: " << query.lastError().text().toStdString();
                return false;
            }
            limit = query.value(0).toLongLong();
        }
        if (!query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(limit))) {
            ADD_FAILURE() << "max_page_count: " << query.lastError().text().toStdString();
            return false;
        }
        ++limited;
    }
    EXPECT_GT(limited, 0) << "no open connection to " << storePath.toStdString();
    return limited > 0;
}

} // namespace

bool leaveNoRoom(const QString& storePath) {
    return limitPages(storePath, std::nullopt);
}

bool giveRoomBack(const QString& storePath) {
    return limitPages(storePath, kUnlimitedPages);
}

} // namespace cadrel::test
