/*
 * Decodes and encodes the answer for a shared collection, covering both its locked and unlocked
 * forms with one struct. The flag and name are read first, then the collection and the prompt
 * list, each of which may be absent without failing the decode. A part that is present but
 * malformed rejects the whole answer.
 */
#include "core/models/SharedCollectionResponse.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

using namespace JsonCoding;

std::optional<SharedCollectionResponse::SharedCollectionInfo>
SharedCollectionResponse::SharedCollectionInfo::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("shared collection")))
        return std::nullopt;
    SharedCollectionInfo info;
    // Both keys are required here, although the collection object as a whole is optional in the
    // answer.
    if (!requiredInteger(o, "id", info.id, error) || !requiredString(o, "name", info.name, error))
        return std::nullopt;
    return info;
}

QJsonObject SharedCollectionResponse::SharedCollectionInfo::toJson() const {
    return {{"id", id}, {"name", name}};
}

std::optional<SharedCollectionResponse> SharedCollectionResponse::fromJson(const QJsonValue& value,
                                                                           QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("shared collection answer")))
        return std::nullopt;
    SharedCollectionResponse r;
    if (!optionalBool(o, "passwordRequired", r.passwordRequired, error) ||
        !optionalString(o, "name", r.name, error))
        return std::nullopt;

    // Shared by both nested decodes below. The first failure returns at once, so a message from
    // the collection cannot end up in the report about the prompts.
    QString inner;
    const QJsonValue collection = o.value("collection");
    if (!isAbsent(collection)) {
        r.collection = SharedCollectionInfo::fromJson(collection, &inner);
        if (!r.collection) {
            fail(error, "collection", inner);
            return std::nullopt;
        }
    }
    const QJsonValue prompts = o.value("prompts");
    if (!isAbsent(prompts)) {
        r.prompts = decodeList<Prompt>(prompts, &inner);
        if (!r.prompts) {
            fail(error, "prompts", inner);
            return std::nullopt;
        }
    }
    return r;
}

QJsonObject SharedCollectionResponse::toJson() const {
    QJsonObject o;
    putOptional(o, "passwordRequired", passwordRequired);
    putOptional(o, "name", name);
    if (collection)
        o.insert("collection", collection->toJson());
    // An empty list that is present is still written, which keeps "no prompts in the collection"
    // distinct from "prompts not sent".
    if (prompts)
        o.insert("prompts", encodeList(*prompts));
    return o;
}

} // namespace cadrel::core
