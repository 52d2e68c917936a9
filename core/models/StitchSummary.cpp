/*
 * Converts a stitch summary to and from the service's JSON. Both directions use the same keys,
 * among them the snake-case content_updated_at beside camel-case names, so a key changed in
 * fromJson() must change in toJson() too.
 */
#include "core/models/StitchSummary.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

using namespace JsonCoding;

std::optional<StitchSummary> StitchSummary::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("stitch summary")))
        return std::nullopt;
    StitchSummary s;
    // The chain stops at the first field that fails, and the half-filled s is dropped, so a caller
    // gets a complete summary or nothing. Both counts are required: a missing one fails the decode
    // instead of reading as 0.
    if (!requiredInteger(o, "id", s.id, error) || !requiredString(o, "title", s.title, error) ||
        !requiredString(o, "separator", s.separator, error) ||
        !optionalString(o, "shareToken", s.shareToken, error) ||
        !requiredInteger(o, "copyCount", s.copyCount, error) ||
        !requiredInteger(o, "promptCount", s.promptCount, error) ||
        !optionalString(o, "createdAt", s.createdAt, error) ||
        !optionalString(o, "updatedAt", s.updatedAt, error) ||
        !optionalString(o, "content_updated_at", s.contentUpdatedAt, error))
        return std::nullopt;
    return s;
}

QJsonObject StitchSummary::toJson() const {
    QJsonObject o;
    o.insert("id", id);
    o.insert("title", title);
    o.insert("separator", separator);
    putOptional(o, "shareToken", shareToken);
    o.insert("copyCount", copyCount);
    o.insert("promptCount", promptCount);
    putOptional(o, "createdAt", createdAt);
    putOptional(o, "updatedAt", updatedAt);
    putOptional(o, "content_updated_at", contentUpdatedAt);
    return o;
}

} // namespace cadrel::core
