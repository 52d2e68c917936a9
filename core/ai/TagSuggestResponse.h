#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// The service's tag suggestions for a prompt.
struct TagSuggestResponse {
    std::optional<QStringList> tags;
    std::optional<bool> noAdditionalTagsNeeded;
    // The service answered from its cache.
    std::optional<bool> cached;

    // None when a present key has the wrong type.
    static std::optional<TagSuggestResponse> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    friend bool operator==(const TagSuggestResponse&, const TagSuggestResponse&) = default;
};

} // namespace cadrel::core
