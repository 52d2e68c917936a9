#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// Alternative wordings of a prompt, in the service's order.
struct VariantsResponse {
    std::optional<QStringList> variants;

    // None when "variants" is present but not a list of strings.
    static std::optional<VariantsResponse> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    friend bool operator==(const VariantsResponse&, const VariantsResponse&) = default;
};

} // namespace cadrel::core
