// What a store failure means for the user, read from SQLite's result code. Qt's driver drops the
// code of a failed COMMIT (where a full disk is usually met, when the journal grows) and keeps
// only SQLite's words; such a failure still counts as a full disk.
#include "core/store/StoreError.h"

#include <QSqlError>

#include <gtest/gtest.h>

namespace cadrel::test {
namespace {

using Cause = core::StoreError::Cause;

TEST(StoreErrorTest, CauseFromSQLitesResultCode) {
    const struct {
        QString driverText;
        QString databaseText;
        QString code;
        Cause cause;
    } cases[] = {
        {"Unable to fetch row", "database or disk is full", "13", Cause::diskFull},
        {"Unable to commit transaction", "database or disk is full", "", Cause::diskFull},
        {"Unable to fetch row", "attempt to write a readonly database", "8", Cause::readOnly},
        {"Unable to fetch row", "attempt to write a readonly database", "1032", Cause::readOnly},
        {"Unable to fetch row", "database is locked", "5", Cause::busy},
        {"Unable to fetch row", "database disk image is malformed", "11", Cause::damaged},
        {"Unable to fetch row", "disk I/O error", "778", Cause::diskError},
        {"Unable to fetch row", "planted failure", "19", Cause::other},
        {"Unable to commit transaction", "cannot commit - no transaction is active", "", Cause::other},
        {"Unable to fetch row", "UNIQUE constraint failed: KVMetadata.key", "2067", Cause::writtenElsewhere},
        {"Unable to fetch row", "UNIQUE constraint failed: WriteOp.id", "", Cause::writtenElsewhere},
    };
    for (const auto& c : cases) {
        const core::StoreError error(
            QSqlError(c.driverText, c.databaseText, QSqlError::StatementError, c.code));
        EXPECT_EQ(error.cause(), c.cause) << c.databaseText.toStdString() << " / " << c.code.toStdString();
        EXPECT_EQ(error.reason(), c.databaseText);
    }
    const core::StoreError plain(QStringLiteral("The store cannot be cleared inside a transaction."));
    EXPECT_EQ(plain.cause(), Cause::other);
    EXPECT_EQ(plain.reason(), plain.message());
}

// Each cause is said in words; SQLite's own text is never what the user reads for a known cause.
TEST(StoreErrorTest, SaveFailuresAreSaidInWords) {
    const struct {
        QString driverText;
        QString databaseText;
        QString code;
        QString said;
    } cases[] = {
        {"Unable to commit transaction", "database or disk is full", "", "Couldn't save: the disk is full"},
        {"Unable to fetch row", "UNIQUE constraint failed: KVMetadata.key", "2067",
         "Couldn't save: another copy of Cadrel changed the library file at the same time. Quit the other "
         "copy, then try again"},
        {"Unable to fetch row", "database is locked", "5",
         "Couldn't save: another program is using the library file"},
        // A failure only SQLite can name: its words go to the log, not into the sentence.
        {"Unable to fetch row", "planted failure", "19",
         "Couldn't save: the library file could not be read or written"},
    };
    for (const auto& c : cases) {
        const core::StoreError error(
            QSqlError(c.driverText, c.databaseText, QSqlError::StatementError, c.code));
        EXPECT_EQ(error.saveFailureText(), c.said);
        EXPECT_EQ(error.detail(), c.databaseText);
    }
}

} // namespace
} // namespace cadrel::test
