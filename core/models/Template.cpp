/*
 * Converts a gallery template to and from JSON, strict about most fields but lenient about tags
 * and isSystem.
 */
#include "core/models/Template.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

using namespace JsonCoding;

std::optional<Template> Template::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("template")))
        return std::nullopt;
    Template t;
    if (!requiredInteger(o, "id", t.id, error) || !requiredString(o, "title", t.title, error) ||
        !optionalString(o, "description", t.description, error) ||
        !optionalString(o, "prompt", t.promptText, error) ||
        !optionalString(o, "outputType", t.outputType, error) ||
        !optionalString(o, "systemKey", t.systemKey, error))
        return std::nullopt;
    // No error is passed on: a malformed tag list leaves the tags absent and the template still
    // decodes.
    t.tags = tolerantStringList(o, "tags");
    // The integer form is tried first because the strict boolean reader would refuse a number. 1
    // gives true and 0 gives false; toJson() then writes a boolean, so the numeric form is not
    // kept.
    if (const std::optional<qint64> n = integer(o.value("isSystem")))
        t.isSystem = *n != 0;
    else if (!optionalBool(o, "isSystem", t.isSystem, error))
        return std::nullopt;
    return t;
}

QJsonObject Template::toJson() const {
    QJsonObject o;
    o.insert("id", id);
    o.insert("title", title);
    putOptional(o, "description", description);
    putOptional(o, "prompt", promptText);
    putOptional(o, "outputType", outputType);
    putOptional(o, "tags", tags);
    putOptional(o, "isSystem", isSystem);
    putOptional(o, "systemKey", systemKey);
    return o;
}

} // namespace cadrel::core
