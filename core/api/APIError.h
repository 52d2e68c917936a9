#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace cadrel::core {

// The service client's own error: every failure that the service's answer or the request's own
// construction reveals. Thrown (by value) from the client's coroutines; catch by const reference.
//
// Error model of the client (see APIClient.h): a coroutine of the client either returns its result
// or throws exactly one of
//   - APIError       the service refused the request, or it could not be built or authorised;
//   - TransportError the transfer itself failed (no connection, time-out, TLS, refused redirect);
//   - DecodingError  a successful answer did not decode into the expected result.
// All three derive from std::exception; what() is the user-facing description.
class APIError : public std::exception {
public:
    enum class Kind { networkError, serverError, conflict, invalidURL, unauthorized };

    static APIError networkError(const QString& message);
    static APIError serverError(const QString& message, int statusCode);
    static APIError conflict(const QString& message);
    static APIError invalidURL();
    static APIError unauthorized();

    Kind kind() const { return m_kind; }
    // The payload message (empty for invalidURL and unauthorized).
    QString message() const { return m_message; }
    // The text shown to the user.
    QString errorDescription() const;
    // 409 for every conflict, 401 for unauthorized, the answer's status for serverError.
    std::optional<int> statusCode() const;

    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const APIError& other) const;

private:
    APIError(Kind kind, QString message, int statusCode);

    Kind m_kind;
    QString m_message;
    int m_statusCode;
    QByteArray m_what;
};

} // namespace cadrel::core
