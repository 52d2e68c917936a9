#include "core/store/StoreError.h"

#include <QSqlError>

namespace cadrel::core {
namespace {

// SQLite's primary result codes (the low byte of an extended code).
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteReadOnly = 8;
constexpr int sqliteIOError = 10;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteFull = 13;
// The extended codes of a key already taken (a unique index, a primary key).
constexpr int sqliteConstraintUnique = 2067;
constexpr int sqliteConstraintPrimaryKey = 1555;
constexpr int sqliteNotADatabase = 26;

StoreError::Cause causeOf(const QSqlError& error) {
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    // Qt's driver drops the code of a failed COMMIT and keeps only SQLite's words, and a full disk
    // is most often met there (when the journal grows).
    if (!numeric) {
        if (error.databaseText().contains(QLatin1String("database or disk is full")))
            return StoreError::Cause::diskFull;
        if (error.databaseText().contains(QLatin1String("UNIQUE constraint failed")))
            return StoreError::Cause::writtenElsewhere;
        return StoreError::Cause::other;
    }
    // The store's own writes keep its rows' keys unique; a key taken meanwhile was taken by another
    // connection to the file.
    const int extended = error.nativeErrorCode().toInt();
    if (extended == sqliteConstraintUnique || extended == sqliteConstraintPrimaryKey)
        return StoreError::Cause::writtenElsewhere;
    switch (code) {
    case sqliteFull:
        return StoreError::Cause::diskFull;
    case sqliteReadOnly:
        return StoreError::Cause::readOnly;
    case sqliteBusy:
    case sqliteLocked:
        return StoreError::Cause::busy;
    case sqliteCorrupt:
    case sqliteNotADatabase:
        return StoreError::Cause::damaged;
    case sqliteIOError:
        return StoreError::Cause::diskError;
    default:
        return StoreError::Cause::other;
    }
}

} // namespace

StoreError::StoreError(const QSqlError& error)
    : std::runtime_error(error.text().toStdString()), m_message(error.text()), m_reason(error.databaseText()),
      m_cause(causeOf(error)) {}

QString StoreError::description() const {
    switch (m_cause) {
    case Cause::diskFull:
        return QStringLiteral("the disk is full");
    case Cause::readOnly:
        return QStringLiteral("the library file is read-only");
    case Cause::busy:
        return QStringLiteral("another program is using the library file");
    case Cause::damaged:
        return m_inside ? QStringLiteral("part of the file is damaged and can no longer be read")
                        : QStringLiteral("the library file is damaged");
    case Cause::diskError:
        return QStringLiteral("the disk could not be written");
    case Cause::writtenElsewhere:
        return QStringLiteral("another copy of Cadrel changed the library file at the same time. Quit the "
                              "other copy, then try again");
    case Cause::other:
        break;
    }
    return m_reason.isEmpty() ? m_message : QStringLiteral("the library file could not be read or written");
}

QString StoreError::saveFailureText() const {
    return QStringLiteral("Couldn't save: ") + description();
}

StoreError StoreError::damagedInside(const QString& detail) {
    StoreError error(
        QStringLiteral("part of the file is damaged and can no longer be read (%1)").arg(detail));
    error.m_reason = detail;
    error.m_cause = Cause::damaged;
    error.m_inside = true;
    return error;
}

} // namespace cadrel::core
