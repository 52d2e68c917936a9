/*
 * Converts a prompt between its JSON record and its fields, and answers questions about its sample
 * output. fromJson and toJson use the same keys, so a field added to one needs its counterpart in
 * the other. fullPayload builds a different, narrower body, without the id, dates, counts and
 * share fields. The output is held as an AnyCodable of varying kind, which the output methods
 * inspect before reading it as text or code.
 */
#include "core/models/Prompt.h"

#include "core/models/IntBool.h"
#include "core/models/JsonCoding.h"
#include "core/models/PromptParsing.h"

#include <QJsonArray>

namespace cadrel::core {

using namespace JsonCoding;

// Fields are read into a local prompt and the first failure ends the decoding, so a caller gets a
// complete prompt or nothing, and `error` names the first bad field in the order read here.
std::optional<Prompt> Prompt::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("prompt")))
        return std::nullopt;

    Prompt p;
    if (!requiredInteger(o, "id", p.id, error) || !optionalString(o, "uuid", p.uuid, error) ||
        !requiredString(o, "title", p.title, error) ||
        !optionalString(o, "description", p.description, error))
        return std::nullopt;

    // Read through an optional because the key may be missing: the text is then empty, while a
    // value of another kind still fails.
    std::optional<QString> text;
    if (!optionalString(o, "prompt", text, error))
        return std::nullopt;
    p.promptText = text.value_or(QString());

    const QJsonValue type = o.value("outputType");
    // Without a type the prompt keeps its default one; a type that is present but unknown fails
    // the whole record.
    if (!isAbsent(type)) {
        const std::optional<OutputType> decoded = OutputTypes::decode(type);
        if (!decoded) {
            fail(error, "outputType", QStringLiteral("not an output type"));
            return std::nullopt;
        }
        p.outputType = *decoded;
    }

    // JSON null leaves the output unset, just like a missing key, so toJson later writes no
    // "output" at all.
    const QJsonValue output = o.value("output");
    if (!isAbsent(output))
        p.output = AnyCodable::decode(output);

    // A malformed tag list costs only the tags, not the prompt: ["a", 1] reads as no tags.
    p.tags = tolerantStringList(o, "tags").value_or(QStringList());
    if (!optionalString(o, "model", p.model, error))
        return std::nullopt;

    p.favorite = IntBool::fromJson(o.value("favorite")).value;
    p.nsfw = IntBool::fromJson(o.value("nsfw")).value;
    p.isDraft = IntBool::fromJson(o.value("isDraft")).value;
    p.pinned = IntBool::fromJson(o.value("pinned")).value;
    p.archived = IntBool::fromJson(o.value("archived")).value;

    if (!optionalString(o, "shareToken", p.shareToken, error) ||
        !optionalBool(o, "sharePasswordProtected", p.sharePasswordProtected, error))
        return std::nullopt;
    // A missing or unreadable count becomes 0, whereas a wrong kind in versionCount below fails
    // the record.
    p.copyCount = tolerantInteger(o, "copyCount");
    if (!optionalInteger(o, "versionCount", p.versionCount, error) ||
        !optionalString(o, "sourceUrl", p.sourceUrl, error) ||
        !requiredString(o, "createdAt", p.createdAt, error) ||
        !optionalString(o, "updatedAt", p.updatedAt, error) ||
        !optionalString(o, "deletedAt", p.deletedAt, error) ||
        !optionalString(o, "content_updated_at", p.contentUpdatedAt, error))
        return std::nullopt;
    return p;
}

QJsonObject Prompt::toJson() const {
    QJsonObject o;
    o.insert("id", id);
    putOptional(o, "uuid", uuid);
    o.insert("title", title);
    putOptional(o, "description", description);
    o.insert("prompt", promptText);
    o.insert("outputType", OutputTypes::rawValue(outputType));
    if (output)
        o.insert("output", output->toJson());
    o.insert("tags", QJsonArray::fromStringList(tags));
    putOptional(o, "model", model);
    o.insert("favorite", favorite);
    o.insert("nsfw", nsfw);
    o.insert("isDraft", isDraft);
    o.insert("pinned", pinned);
    o.insert("archived", archived);
    putOptional(o, "shareToken", shareToken);
    putOptional(o, "sharePasswordProtected", sharePasswordProtected);
    o.insert("copyCount", copyCount);
    putOptional(o, "versionCount", versionCount);
    putOptional(o, "sourceUrl", sourceUrl);
    o.insert("createdAt", createdAt);
    putOptional(o, "updatedAt", updatedAt);
    putOptional(o, "deletedAt", deletedAt);
    putOptional(o, "content_updated_at", contentUpdatedAt);
    return o;
}

// Unlike toJson, this keeps the key of an absent field: texts go out as "" and a missing output as
// null.
QJsonObject Prompt::fullPayload(const QJsonObject& overrides) const {
    QJsonObject body{
        {"title", title},
        {"description", description.value_or(QString())},
        {"prompt", promptText},
        {"outputType", OutputTypes::rawValue(outputType)},
        {"output", outputRawValue()},
        {"tags", QJsonArray::fromStringList(tags)},
        {"model", model.value_or(QString())},
        {"sourceUrl", sourceUrl.value_or(QString())},
        {"favorite", favorite},
        {"nsfw", nsfw},
        {"isDraft", isDraft},
    };
    // Inserted last, so an override wins over the prompt's own value: {"favorite": true} sends
    // true even when the field is false. A key not in the body is added.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

// Null, an empty string and an empty object count as no output. Other kinds count whatever they
// hold, so a number 0 is output.
bool Prompt::hasOutput() const {
    if (!output)
        return false;
    switch (output->kind()) {
    case AnyCodable::Kind::null:
        return false;
    case AnyCodable::Kind::string:
        return !output->toString().isEmpty();
    case AnyCodable::Kind::object:
        return !output->toMap().isEmpty();
    default:
        return true;
    }
}

std::optional<QString> Prompt::outputText() const {
    if (!output || !output->isString())
        return std::nullopt;
    return output->toString();
}

// Only "code" is required to be a string; with {"code": "x"} the block has an empty language, and
// a language of another kind is dropped the same way.
std::optional<Prompt::CodeBlock> Prompt::outputCodeBlock() const {
    if (!output || !output->isObject())
        return std::nullopt;
    const QVariantMap map = output->toMap();
    const QVariant code = map.value("code");
    if (AnyCodable::kindOf(code) != AnyCodable::Kind::string)
        return std::nullopt;
    const QVariant language = map.value("language");
    return CodeBlock{AnyCodable::kindOf(language) == AnyCodable::Kind::string ? language.toString()
                                                                              : QString(),
                     code.toString()};
}

QJsonValue Prompt::outputRawValue() const {
    return output ? output->toJson() : QJsonValue(QJsonValue::Null);
}

// Worked out from the text at each call, so the names follow any change to promptText.
QStringList Prompt::variables() const {
    return PromptParsing::variableNames(promptText);
}

} // namespace cadrel::core
