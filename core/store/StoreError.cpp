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
constexpr int sqliteNotADatabase = 26;

StoreError::Cause causeOf(const QSqlError& error) {
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    // Qt's driver drops the code of a failed COMMIT and keeps only SQLite's words, and a full disk
    // is most often met there (when the journal grows).
    if (!numeric)
        return error.databaseText().contains(QLatin1String("database or disk is full"))
                   ? StoreError::Cause::diskFull
                   : StoreError::Cause::other;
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

} // namespace cadrel::core
