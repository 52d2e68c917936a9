#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace cadrel::core {

class APIClient;

// The one road to the service's AI endpoints. They are not sent through the client's request
// core: only the bearer token and the JSON content type go along, and a 401 answer is an ordinary
// error that never ends the session.
//
// Errors: APIError::unauthorized when nobody is signed in (nothing is sent); TransportError when
// the transfer fails (including a redirect to another origin, which is never followed);
// APIError::serverError with the service's "error" text, or "Request failed", for any other
// non-2xx answer; DecodingError when a 2xx answer does not decode as the chosen record.
class AIServiceRequest {
public:
    // `network` is the process's shared access manager; both outlive this object.
    AIServiceRequest(APIClient& api, QNetworkAccessManager& network);

    // POSTs `body` to `path` (relative, e.g. "api/ai/evaluate") and decodes the answer into R, a
    // record with `static std::optional<R> fromJson(const QJsonObject&)` (none: a key of the wrong
    // type).
    template <class R> QCoro::Task<R> post(QString path, QJsonObject body) {
        const QByteArray answer = co_await postRaw(std::move(path), std::move(body));
        co_return decode<R>(answer);
    }

    // The body of a 2xx answer, unread. A failed answer without an "error" string is reported with
    // `fallbackMessage`.
    QCoro::Task<QByteArray> postRaw(QString path, QJsonObject body,
                                    QString fallbackMessage = QStringLiteral("Request failed"));

    // The base URL, exactly one "/", then the path; the path's own "/" stay separators.
    static QUrl endpointURL(const QUrl& baseURL, const QString& path);
    // The message of a failed answer: its "error" string, else the fallback.
    static QString failureMessage(const QByteArray& body,
                                  const QString& fallback = QStringLiteral("Request failed"));

    template <class R> static R decode(const QByteArray& answer) {
        const std::optional<R> record = R::fromJson(answerObject(answer));
        if (!record)
            throwWrongType();
        return *record;
    }

private:
    // The answer as a JSON object; throws DecodingError otherwise (an empty body included).
    static QJsonObject answerObject(const QByteArray& answer);
    [[noreturn]] static void throwWrongType();

    APIClient& m_api;
    QNetworkAccessManager& m_network;
};

} // namespace cadrel::core
