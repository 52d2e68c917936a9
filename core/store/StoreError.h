#pragma once

#include <QString>

#include <stdexcept>

namespace cadrel::core {

// A failure of the store's database (open, read, write, commit), with SQLite's own text.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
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
