#pragma once

#include <QString>

#include <exception>

namespace cadrel::core {

// A successful (2xx) answer whose body does not decode into the operation's result: an empty
// body where a record is expected, malformed JSON, or a record that fails its own decoding.
class DecodingError : public std::exception {
public:
    explicit DecodingError(const QString& detail);

    QString detail() const { return m_detail; }

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_detail;
    QByteArray m_what;
};

} // namespace cadrel::core
