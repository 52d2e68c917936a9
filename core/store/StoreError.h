#pragma once

#include <QString>

#include <stdexcept>

class QSqlError;

namespace cadrel::core {

// A failure of the store's database (open, read, write, commit), with SQLite's own text.
class StoreError : public std::runtime_error {
public:
    // What a failed write means for the user.
    // writtenElsewhere: another connection (a second copy of the program) wrote the same row
    // meanwhile, so this one's write no longer fits the file.
    enum class Cause { other, diskFull, readOnly, busy, damaged, diskError, writtenElsewhere };

    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    // A file whose header reads as a library but with a part inside that cannot be read: unlike a
    // whole file that is not one (or not yet), it never becomes usable again.
    static StoreError damagedInside(const QString& detail);
    // Keeps SQLite's result code and its own words beside Qt's full text.
    explicit StoreError(const QSqlError& error);

    // The whole text, SQLite's and Qt's words included: for the log.
    const QString& message() const { return m_message; }
    // SQLite's description alone ("database or disk is full"), else the whole message.
    const QString& reason() const { return m_reason.isEmpty() ? m_message : m_reason; }
    // SQLite's own words, for the details beside what the user reads; empty when the program's
    // own message is all there is.
    const QString& detail() const { return m_reason; }
    Cause cause() const { return m_cause; }
    bool isDamageInside() const { return m_inside; }
    // What the failure means, in the user's words ("the disk is full"): a cause read from SQLite's
    // result code said as such, one SQLite alone can name said in general words (its own are in
    // detail()), the program's own message as it is.
    QString description() const;
    // What a failed save means, in the user's words ("Couldn't save: the disk is full").
    QString saveFailureText() const;

private:
    QString m_message;
    QString m_reason;
    Cause m_cause = Cause::other;
    bool m_inside = false;
};

// The store's file is sound but another program held its write lock for longer than the busy
// time-out: the file is in use, not broken, and no other location stands in for it.
class StoreBusyError : public StoreError {
public:
    StoreBusyError(const QString& filePath, const QString& message)
        : StoreError(message), m_filePath(filePath) {}

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

} // namespace cadrel::core
