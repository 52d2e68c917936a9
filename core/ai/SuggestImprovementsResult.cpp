/*
 * Converts a review of a prompt text between JSON and a record of optional fields, through the
 * readers and writers of OptionalFields.
 */
#include "core/ai/SuggestImprovementsResult.h"

#include "core/ai/OptionalFields.h"

namespace cadrel::core {

std::optional<SuggestImprovementsResult> SuggestImprovementsResult::fromJson(const QJsonObject& json) {
    using namespace OptionalFields;
    bool ok = true;
    // The order follows the field declarations: issues and suggestions share a type, so swapping
    // them would compile and mix them up.
    SuggestImprovementsResult record{strings(json, "issues", ok),    strings(json, "suggestions", ok),
                                     string(json, "improved", ok),   boolean(json, "noChangesNeeded", ok),
                                     integer(json, "remaining", ok), boolean(json, "cached", ok)};
    // One wrong type, such as a remaining of 2.5, refuses the whole record.
    return ok ? std::optional(record) : std::nullopt;
}

QJsonObject SuggestImprovementsResult::toJson() const {
    QJsonObject json;
    OptionalFields::put(json, "issues", issues);
    OptionalFields::put(json, "suggestions", suggestions);
    OptionalFields::put(json, "improved", improved);
    OptionalFields::put(json, "noChangesNeeded", noChangesNeeded);
    OptionalFields::put(json, "remaining", remaining);
    OptionalFields::put(json, "cached", cached);
    return json;
}

} // namespace cadrel::core
