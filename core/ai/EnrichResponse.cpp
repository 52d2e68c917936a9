/*
 * Converts the service's proposals between JSON and a record of optional fields, through the
 * readers and writers of OptionalFields.
 */
#include "core/ai/EnrichResponse.h"

#include "core/ai/OptionalFields.h"

namespace cadrel::core {

std::optional<EnrichResponse> EnrichResponse::fromJson(const QJsonObject& json) {
    using namespace OptionalFields;
    bool ok = true;
    // Every key is read even after one has failed, and the order must match the field
    // declarations, since the values are assigned by position.
    EnrichResponse record{string(json, "improvedTitle", ok),
                          string(json, "improvedDescription", ok),
                          strings(json, "tags", ok),
                          string(json, "improvedPromptText", ok),
                          boolean(json, "noChangesNeeded", ok),
                          string(json, "suggestedOutputType", ok)};
    // A field of the wrong type looks just like an absent one in the record; only ok tells them
    // apart.
    return ok ? std::optional(record) : std::nullopt;
}

QJsonObject EnrichResponse::toJson() const {
    QJsonObject json;
    OptionalFields::put(json, "improvedTitle", improvedTitle);
    OptionalFields::put(json, "improvedDescription", improvedDescription);
    OptionalFields::put(json, "tags", tags);
    OptionalFields::put(json, "improvedPromptText", improvedPromptText);
    OptionalFields::put(json, "noChangesNeeded", noChangesNeeded);
    OptionalFields::put(json, "suggestedOutputType", suggestedOutputType);
    return json;
}

} // namespace cadrel::core
