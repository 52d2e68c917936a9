#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// A prompt the service drafted from a brief (goal, audience, tone).
struct DraftResponse {
    std::optional<QString> title;
    std::optional<QString> promptText;
    std::optional<QString> description;
    std::optional<QStringList> tags;

    // None when a present key has the wrong type.
    static std::optional<DraftResponse> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    friend bool operator==(const DraftResponse&, const DraftResponse&) = default;
};

} // namespace cadrel::core
