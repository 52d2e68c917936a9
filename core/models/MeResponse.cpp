/*
 * Wraps a User in an object under "user" and unwraps it again, failing when the user cannot be
 * decoded.
 */
#include "core/models/MeResponse.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

std::optional<MeResponse> MeResponse::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!JsonCoding::object(value, o, error, QStringLiteral("current user")))
        return std::nullopt;
    const QJsonValue user = o.value("user");
    if (JsonCoding::isAbsent(user)) {
        JsonCoding::fail(error, "user", QStringLiteral("required key is missing or null"));
        return std::nullopt;
    }
    // Collected apart from `error` so the user's own problem can be put behind the "user" key,
    // showing where in the body it arose.
    QString inner;
    std::optional<User> decoded = User::fromJson(user, &inner);
    if (!decoded) {
        JsonCoding::fail(error, "user", inner);
        return std::nullopt;
    }
    return MeResponse{std::move(*decoded)};
}

QJsonObject MeResponse::toJson() const {
    return {{"user", user.toJson()}};
}

} // namespace cadrel::core
