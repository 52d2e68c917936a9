#pragma once

#include <QNetworkReply>
#include <QString>

#include <exception>

namespace cadrel::core {

// A transfer that failed below HTTP: no connection, time-out, cancellation, a TLS failure or a
// redirect to another origin. Passed on as it is, never turned into an APIError: callers treat it
// as "the service could not be reached" (the outbox keeps the operation, start-up keeps the token).
class TransportError : public std::exception {
public:
    TransportError(QNetworkReply::NetworkError code, const QString& description);

    QNetworkReply::NetworkError code() const { return m_code; }
    // Qt's own description of the failure, shown to the user as it stands.
    QString description() const { return m_description; }

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_code;
    QString m_description;
    QByteArray m_what;
};

} // namespace cadrel::core
