/*
 * Converts the optional list of variants from and to JSON through shared field helpers.
 */
#include "core/ai/VariantsResponse.h"

#include "core/ai/OptionalFields.h"

namespace cadrel::core {

std::optional<VariantsResponse> VariantsResponse::fromJson(const QJsonObject& json) {
    // strings() reports a failure through ok, which discards the record.
    bool ok = true;
    VariantsResponse record{OptionalFields::strings(json, "variants", ok)};
    return ok ? std::optional(record) : std::nullopt;
}

QJsonObject VariantsResponse::toJson() const {
    QJsonObject json;
    OptionalFields::put(json, "variants", variants);
    return json;
}

} // namespace cadrel::core
