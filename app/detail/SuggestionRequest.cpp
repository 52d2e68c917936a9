/*
 * Builds the network request that asks the service for suggestions on a stored prompt, and turns a
 * failed answer's body into text to show. A caller gets the address from url(), which may be none,
 * and passes it with the token to make(). No state is kept between calls.
 */
#include "app/detail/SuggestionRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrlQuery>

namespace cadrel::app {

QUrl appendedPath(const QUrl& baseURL, const QString& path) {
    QUrl url = baseURL;
    QString base = url.path();
    if (!base.endsWith('/'))
        base += '/';
    url.setPath(base + path);
    return url;
}

std::optional<QUrl> SuggestionRequest::url(const QUrl& baseURL, qint64 promptId, bool force) {
    if (!baseURL.isValid() || baseURL.isRelative())
        return std::nullopt;
    // The id is written in decimal: a base path of "/v1" and prompt 7 give
    // "/v1/api/prompts/7/suggest".
    QUrl url = appendedPath(baseURL, QStringLiteral("api/prompts/%1/suggest").arg(promptId));
    if (force)
        url.setQuery(QUrlQuery{{QStringLiteral("force"), QStringLiteral("true")}});
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QNetworkRequest SuggestionRequest::make(const QUrl& url, const QString& token) {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    return request;
}

QString SuggestionRequest::failureMessage(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonValue error = doc.object().value(QLatin1String("error"));
        if (error.isString())
            return error.toString();
    }
    if (!body.isEmpty()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding runs on this assignment, so hasError() has to come after it. A UTF-8
        // sequence cut off at the end counts as an error.
        const QString text = decoder.decode(body);
        if (!decoder.hasError())
            return text.left(200);
    }
    return QStringLiteral("Failed to get suggestions");
}

} // namespace cadrel::app
