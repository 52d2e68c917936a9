#pragma once

#include <QString>

#include <exception>

namespace cadrel::core {

// A successful (2xx) answer whose body does not decode into the operation's result: an empty
// body where a record is expected, malformed JSON, a record that fails its own decoding, or one
// that is not the record asked for.
class DecodingError : public std::exception {
public:
    explicit DecodingError(const QString& detail);
    // An answer that was read but cannot be used, said to the user in `words` of its own.
    DecodingError(const QString& detail, const QString& words);

    QString detail() const { return m_detail; }

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_detail;
    QByteArray m_what;
};

} // namespace cadrel::core
