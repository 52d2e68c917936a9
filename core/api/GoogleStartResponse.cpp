/*
 * Converts the sign-in start answer from and to JSON, using the same two keys in both directions.
 */
#include "core/api/GoogleStartResponse.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

std::optional<GoogleStartResponse> GoogleStartResponse::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject object;
    GoogleStartResponse response;
    // Order matters: `object` is filled first, then its keys are read; the first failure stops the
    // chain, so no half-filled response gets out.
    if (!JsonCoding::object(value, object, error, QStringLiteral("GoogleStartResponse")) ||
        !JsonCoding::requiredString(object, QStringLiteral("auth_url"), response.authUrl, error) ||
        !JsonCoding::requiredString(object, QStringLiteral("state"), response.state, error))
        return std::nullopt;
    return response;
}

QJsonObject GoogleStartResponse::toJson() const {
    return QJsonObject{{QStringLiteral("auth_url"), authUrl}, {QStringLiteral("state"), state}};
}

} // namespace cadrel::core
