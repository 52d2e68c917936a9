/*
 * Builds the address, headers and JSON body of the request that reports finished onboarding,
 * without sending anything.
 */
#include "app/auth/OnboardingRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cadrel::app {

// Keeps a path already in the base address: "/v1" and "/v1/" both give
// "/v1/api/onboarding/complete", and an empty path gives "/api/onboarding/complete".
QUrl OnboardingRequest::url(const QUrl& baseURL) {
    QUrl url = baseURL;
    QString path = url.path();
    if (!path.endsWith('/'))
        path += '/';
    url.setPath(path + QStringLiteral("api/onboarding/complete"));
    return url;
}

QNetworkRequest OnboardingRequest::make(const QUrl& baseURL, const QString& token) {
    QNetworkRequest request(url(baseURL));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(timeoutMs);
    return request;
}

// templateIds is sent as an empty array, and an empty use case list likewise stays [].
QByteArray OnboardingRequest::body(const QStringList& useCases, const QString& experience) {
    const QJsonObject object{{"useCases", QJsonArray::fromStringList(useCases)},
                             {"experience", experience},
                             {"templateIds", QJsonArray()}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace cadrel::app
