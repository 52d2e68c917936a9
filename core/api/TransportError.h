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
    // Who could not be reached; names the far end in the user's sentence. imageHost: the server an
    // image of a prompt's output is downloaded from.
    enum class Peer { service, openRouter, imageHost };

    // `detail` is the network stack's own text ("Connection refused"): it goes to the log and is
    // kept for a tooltip, while description() is a sentence written for the user.
    TransportError(QNetworkReply::NetworkError code, const QString& detail, Peer peer = Peer::service);

    QNetworkReply::NetworkError code() const { return m_code; }
    // What the user is shown: what went wrong and what to do, in plain words.
    QString description() const { return m_description; }
    // The network stack's own words, for the log and a tooltip.
    QString detail() const { return m_detail; }

    // The sentence shown for a failure of this kind (one table for every caller).
    static QString userMessage(QNetworkReply::NetworkError code, Peer peer);

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_code;
    QString m_description;
    QString m_detail;
    QByteArray m_what;
};

} // namespace cadrel::core
