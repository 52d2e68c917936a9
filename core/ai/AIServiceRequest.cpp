/*
 * Sends one JSON POST to an AI endpoint and turns the outcome into the body of a 2xx answer or an
 * exception. postRaw does the sending and sorts the failures; the header's post hands the body to
 * decode, which uses answerObject for the parsing and throwWrongType when the record refuses a
 * key. The static helpers need no instance and share no state.
 */
#include "core/ai/AIServiceRequest.h"

#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/DecodingError.h"
#include "core/api/SingleSendWrite.h"
#include "core/api/TransportError.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace cadrel::core {
namespace {

// Milliseconds without a byte moving before Qt aborts the transfer; an answer that keeps arriving
// may take longer in total.
constexpr int transferTimeoutMs = 60'000;

// Qt reports error statuses as errors too (codes from 200 up). Lower codes happened below HTTP and
// are transfer failures, except a refused redirect: its 3xx answer takes the error path.
bool isAnswer(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::NoError || error == QNetworkReply::InsecureRedirectError ||
           int(error) >= 200;
}

} // namespace

AIServiceRequest::AIServiceRequest(APIClient& api, QNetworkAccessManager& network)
    : m_api(api), m_network(network) {}

// A base path of "/v1/" and a path of "/api/x" give "/v1/api/x"; an empty base path gives
// "/api/x".
QUrl AIServiceRequest::endpointURL(const QUrl& baseURL, const QString& path) {
    QUrl url = baseURL;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    url.setPath(basePath + QLatin1Char('/') + relative);
    return url;
}

// A body that is not JSON parses to a null document, so an HTML error page ends in the fallback
// too.
QString AIServiceRequest::failureMessage(const QByteArray& body, const QString& fallback) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error =
        document.isObject() ? document.object().value(QLatin1String("error")) : QJsonValue();
    return error.isString() ? error.toString() : fallback;
}

QJsonObject AIServiceRequest::answerObject(const QByteArray& answer) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QStringLiteral("The answer is not JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        throw DecodingError(QStringLiteral("The answer is not a JSON object."));
    return document.object();
}

void AIServiceRequest::throwWrongType() {
    throw DecodingError(QStringLiteral("The answer has a value of the wrong type."));
}

// The arguments are taken by value because the coroutine outlives the calling expression:
// fallbackMessage is still read after the wait.
QCoro::Task<QByteArray> AIServiceRequest::postRaw(QString path, QJsonObject body, QString fallbackMessage) {
    const QUrl baseURL = m_api.getBaseURL();
    const std::optional<QString> token = m_api.currentToken();
    if (!token)
        throw APIError::unauthorized();

    QNetworkRequest request(endpointURL(baseURL, path));
    request.setTransferTimeout(transferTimeoutMs);
    // The bearer token never follows a redirect to another scheme, host or port.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("Content-Type", "application/json");

    // deleteLater, because the coroutine can resume inside the reply's own finished signal, where
    // a direct delete would destroy the sender. The deleter also runs on every throw below.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        SingleSendWrite::send(m_network, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact)),
        [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError transferError = SingleSendWrite::error(*reply);
    // A status alone is not enough: a connection lost midway through a 200 body has one, but its
    // error code is below 200, so it throws instead of returning half a body.
    if (!statusAttribute.isValid() || !isAnswer(transferError)) {
        if (transferError != QNetworkReply::NoError)
            throw TransportError(transferError, SingleSendWrite::errorString(*reply));
        // Neither a status nor an error was reported, so 0 stands in for the status.
        throw APIError::serverError(fallbackMessage, 0);
    }
    const int status = statusAttribute.toInt();
    const QByteArray answer = reply->readAll();
    if (status >= 200 && status <= 299)
        co_return answer;
    throw APIError::serverError(failureMessage(answer, fallbackMessage), status);
}

} // namespace cadrel::core
