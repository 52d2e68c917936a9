/*
 * Decodes and encodes the preview of a shared prompt that is shown while its password is still
 * needed. No key is required, so a successful decode alone does not prove that the body was such a
 * preview; callers also have to look at isPasswordRequired.
 */
#include "core/models/SharedPromptMetadata.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

using namespace JsonCoding;

std::optional<SharedPromptMetadata> SharedPromptMetadata::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("shared prompt")))
        return std::nullopt;
    SharedPromptMetadata m;
    // A key that is present with the wrong kind still fails the decode, and the first such key in
    // this order is the one reported.
    if (!optionalBool(o, "passwordRequired", m.passwordRequired, error) ||
        !optionalString(o, "title", m.title, error) ||
        !optionalString(o, "outputType", m.outputType, error) ||
        !optionalString(o, "model", m.model, error) ||
        !optionalString(o, "description", m.description, error) ||
        !optionalStringList(o, "tags", m.tags, error))
        return std::nullopt;
    return m;
}

QJsonObject SharedPromptMetadata::toJson() const {
    QJsonObject o;
    putOptional(o, "passwordRequired", passwordRequired);
    putOptional(o, "title", title);
    putOptional(o, "outputType", outputType);
    putOptional(o, "model", model);
    putOptional(o, "description", description);
    putOptional(o, "tags", tags);
    return o;
}

} // namespace cadrel::core
