/*
 * Reads a ShareContext from JSON, giving either both flags or no value.
 */
#include "core/api/ShareContext.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

std::optional<ShareContext> ShareContext::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject object;
    ShareContext context;
    // The first failing check ends the chain, so the default false of an unread flag is never
    // returned as an answer.
    if (!JsonCoding::object(value, object, error, QStringLiteral("ShareContext")) ||
        !JsonCoding::requiredBool(object, QStringLiteral("isOwner"), context.isOwner, error) ||
        !JsonCoding::requiredBool(object, QStringLiteral("alreadySaved"), context.alreadySaved, error))
        return std::nullopt;
    return context;
}

} // namespace cadrel::core
