/*
 * Decodes the service's JSON answers into structs of optionals. Small readers, one for each kind
 * of value, check the type first, so a bad value costs its own field and not the whole answer.
 */
#include "app/editor/EditorAIResponses.h"

#include <QJsonArray>

namespace cadrel::app {
namespace {

std::optional<QString> string(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<bool> boolean(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<QStringList> strings(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    // A missing list and an empty one stay apart: no array gives none, [] gives an empty list.
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& entry : value.toArray()) {
        // Entries of other types are skipped: ["a", 3, "b"] reads as "a", "b".
        if (entry.isString())
            list.append(entry.toString());
    }
    return list;
}

} // namespace

EnrichResponse EnrichResponse::fromJson(const QJsonObject& json) {
    // Filled by position, so the order must follow the struct's fields.
    return {string(json, "improvedTitle"),
            string(json, "improvedDescription"),
            strings(json, "tags"),
            string(json, "improvedPromptText"),
            boolean(json, "noChangesNeeded"),
            string(json, "suggestedOutputType")};
}

TagSuggestResponse TagSuggestResponse::fromJson(const QJsonObject& json) {
    return {strings(json, "tags"), boolean(json, "noAdditionalTagsNeeded"), boolean(json, "cached")};
}

} // namespace cadrel::app
