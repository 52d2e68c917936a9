/*
 * Converts a sign-in answer between JSON and its token and user; reading stops at the first part
 * that fails and returns nothing, so no half-filled answer gets out.
 */
#include "core/api/AuthResponse.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

std::optional<AuthResponse> AuthResponse::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject object;
    if (!JsonCoding::object(value, object, error, QStringLiteral("AuthResponse")))
        return std::nullopt;
    QString token;
    if (!JsonCoding::requiredString(object, QStringLiteral("token"), token, error))
        return std::nullopt;
    if (JsonCoding::isAbsent(object.value(QStringLiteral("user")))) {
        JsonCoding::fail(error, QStringLiteral("user"), QStringLiteral("missing"));
        return std::nullopt;
    }
    // Collects the user's own decoding error apart from the caller's, so that it can be reported
    // under the "user" key it belongs to.
    QString inner;
    std::optional<User> user = User::fromJson(object.value(QStringLiteral("user")), &inner);
    if (!user) {
        JsonCoding::fail(error, QStringLiteral("user"), inner);
        return std::nullopt;
    }
    return AuthResponse{token, *user};
}

QJsonObject AuthResponse::toJson() const {
    return QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), user.toJson()}};
}

} // namespace cadrel::core
