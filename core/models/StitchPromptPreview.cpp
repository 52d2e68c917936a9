/*
 * Decodes and encodes one prompt as it appears inside a stitch. The output type travels as text in
 * JSON but is held as an enum, so it is translated in both directions.
 */
#include "core/models/StitchPromptPreview.h"

#include "core/models/JsonCoding.h"

#include <QJsonArray>

namespace cadrel::core {

using namespace JsonCoding;

std::optional<StitchPromptPreview> StitchPromptPreview::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("stitch prompt")))
        return std::nullopt;
    StitchPromptPreview p;
    QString type;
    if (!requiredInteger(o, "id", p.id, error) || !requiredString(o, "title", p.title, error) ||
        !requiredString(o, "promptText", p.promptText, error) ||
        !requiredString(o, "outputType", type, error))
        return std::nullopt;
    const std::optional<OutputType> outputType = OutputTypes::fromRawValue(type);
    // Text that matches no known type fails the entry instead of falling back to the field's
    // default, so an unknown type is not mistaken for plain text.
    if (!outputType) {
        fail(error, "outputType", QStringLiteral("not an output type"));
        return std::nullopt;
    }
    p.outputType = *outputType;
    if (!requiredStringList(o, "tags", p.tags, error) || !requiredInteger(o, "position", p.position, error))
        return std::nullopt;
    return p;
}

QJsonObject StitchPromptPreview::toJson() const {
    // QJsonObject keeps its keys sorted, so the order of these entries does not affect the output.
    return {
        {"id", id},
        {"title", title},
        {"promptText", promptText},
        {"outputType", OutputTypes::rawValue(outputType)},
        {"tags", QJsonArray::fromStringList(tags)},
        {"position", position},
    };
}

} // namespace cadrel::core
