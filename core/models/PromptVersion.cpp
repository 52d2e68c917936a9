/*
 * Decodes and encodes one saved version together with its optional nested snapshot. The outer
 * decoder reads its own keys first and then hands the "snapshot" value to the nested decoder; a
 * version is returned only if both succeed. Encoding mirrors this, with the nested object placed
 * under the same key.
 */
#include "core/models/PromptVersion.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

using namespace JsonCoding;

std::optional<PromptVersion::VersionSnapshot>
PromptVersion::VersionSnapshot::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("version snapshot")))
        return std::nullopt;
    VersionSnapshot s;
    // The chain stops at the first helper that returns false, so the order of the keys decides
    // which problem is reported when several are wrong. The partly filled local is dropped on
    // failure, and the caller never sees it.
    if (!optionalString(o, "title", s.title, error) ||
        !optionalString(o, "description", s.description, error) ||
        !optionalString(o, "prompt", s.prompt, error) ||
        !optionalString(o, "outputType", s.outputType, error) ||
        !optionalStringList(o, "tags", s.tags, error) || !optionalString(o, "model", s.model, error) ||
        !optionalBool(o, "favorite", s.favorite, error) || !optionalBool(o, "nsfw", s.nsfw, error) ||
        !optionalString(o, "createdAt", s.createdAt, error) ||
        !optionalString(o, "updatedAt", s.updatedAt, error))
        return std::nullopt;
    return s;
}

QJsonObject PromptVersion::VersionSnapshot::toJson() const {
    QJsonObject o;
    putOptional(o, "title", title);
    putOptional(o, "description", description);
    putOptional(o, "prompt", prompt);
    putOptional(o, "outputType", outputType);
    putOptional(o, "tags", tags);
    putOptional(o, "model", model);
    putOptional(o, "favorite", favorite);
    putOptional(o, "nsfw", nsfw);
    putOptional(o, "createdAt", createdAt);
    putOptional(o, "updatedAt", updatedAt);
    return o;
}

std::optional<PromptVersion> PromptVersion::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("version")))
        return std::nullopt;
    PromptVersion v;
    // Only the id and the version number must be present; a version without a promptId still
    // decodes.
    if (!requiredInteger(o, "id", v.id, error) || !optionalInteger(o, "promptId", v.promptId, error) ||
        !requiredInteger(o, "versionNumber", v.versionNumber, error) ||
        !optionalString(o, "title", v.title, error) || !optionalString(o, "message", v.message, error) ||
        !optionalString(o, "createdAt", v.createdAt, error) ||
        !optionalInteger(o, "textLength", v.textLength, error))
        return std::nullopt;
    const QJsonValue snapshot = o.value("snapshot");
    // An absent snapshot is not an error: the field stays empty and the version is still returned.
    if (!isAbsent(snapshot)) {
        // The nested message is collected separately so that it can be reported under the
        // "snapshot" key, telling the reader which level of the JSON was wrong.
        QString inner;
        v.snapshot = VersionSnapshot::fromJson(snapshot, &inner);
        if (!v.snapshot) {
            fail(error, "snapshot", inner);
            return std::nullopt;
        }
    }
    return v;
}

QJsonObject PromptVersion::toJson() const {
    QJsonObject o;
    o.insert("id", id);
    putOptional(o, "promptId", promptId);
    o.insert("versionNumber", versionNumber);
    putOptional(o, "title", title);
    putOptional(o, "message", message);
    putOptional(o, "createdAt", createdAt);
    putOptional(o, "textLength", textLength);
    // This tests whether a snapshot exists, not whether it has content: one with every field unset
    // is still written under its key.
    if (snapshot)
        o.insert("snapshot", snapshot->toJson());
    return o;
}

} // namespace cadrel::core
