#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// The service's proposals for a prompt's title, description, tags, body and output type.
struct EnrichResponse {
    std::optional<QString> improvedTitle;
    std::optional<QString> improvedDescription;
    std::optional<QStringList> tags;
    std::optional<QString> improvedPromptText;
    std::optional<bool> noChangesNeeded;
    // Kept as received, even when it names no output type.
    std::optional<QString> suggestedOutputType;

    // None when a present key has the wrong type.
    static std::optional<EnrichResponse> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    friend bool operator==(const EnrichResponse&, const EnrichResponse&) = default;
};

} // namespace cadrel::core
