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

} // namespace cadrel::core
