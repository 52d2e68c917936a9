/*
 * Converts suggested tags and their two flags between JSON and a record of optional fields,
 * through OptionalFields.
 */
#include "core/ai/TagSuggestResponse.h"

#include "core/ai/OptionalFields.h"

namespace cadrel::core {

std::optional<TagSuggestResponse> TagSuggestResponse::fromJson(const QJsonObject& json) {
    using namespace OptionalFields;
    bool ok = true;
    // Both flags are optional booleans filled by position, so their order here must stay that of
    // the declarations.
    TagSuggestResponse record{strings(json, "tags", ok), boolean(json, "noAdditionalTagsNeeded", ok),
                              boolean(json, "cached", ok)};
    return ok ? std::optional(record) : std::nullopt;
}

QJsonObject TagSuggestResponse::toJson() const {
    QJsonObject json;
    OptionalFields::put(json, "tags", tags);
    OptionalFields::put(json, "noAdditionalTagsNeeded", noAdditionalTagsNeeded);
    OptionalFields::put(json, "cached", cached);
    return json;
}

} // namespace cadrel::core
