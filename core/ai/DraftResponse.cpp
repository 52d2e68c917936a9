/*
 * Converts a draft between JSON and a record of optional fields, with the strict readers and the
 * writers of OptionalFields.
 */
#include "core/ai/DraftResponse.h"

#include "core/ai/OptionalFields.h"

namespace cadrel::core {

std::optional<DraftResponse> DraftResponse::fromJson(const QJsonObject& json) {
    using namespace OptionalFields;
    bool ok = true;
    // The values fill the fields by position; three share one type, so a swapped pair would still
    // compile.
    DraftResponse record{string(json, "title", ok), string(json, "promptText", ok),
                         string(json, "description", ok), strings(json, "tags", ok)};
    return ok ? std::optional(record) : std::nullopt;
}

// Absent fields get no key, while an empty tag list is written as [].
QJsonObject DraftResponse::toJson() const {
    QJsonObject json;
    OptionalFields::put(json, "title", title);
    OptionalFields::put(json, "promptText", promptText);
    OptionalFields::put(json, "description", description);
    OptionalFields::put(json, "tags", tags);
    return json;
}

} // namespace cadrel::core
