#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// The service's answers to the editor's AI requests. Every key may be missing; a key of the
// wrong type reads as missing.

struct EnrichResponse {
    std::optional<QString> improvedTitle;
    std::optional<QString> improvedDescription;
    std::optional<QStringList> tags;
    std::optional<QString> improvedPromptText;
    std::optional<bool> noChangesNeeded;
    std::optional<QString> suggestedOutputType;

    static EnrichResponse fromJson(const QJsonObject& json);
};

struct SuggestImprovementsResult {
    std::optional<QStringList> issues;
    std::optional<QStringList> suggestions;
    std::optional<QString> improved;
    std::optional<bool> noChangesNeeded;
    std::optional<qint64> remaining;
    std::optional<bool> cached;

    friend bool operator==(const SuggestImprovementsResult&, const SuggestImprovementsResult&) = default;
    static SuggestImprovementsResult fromJson(const QJsonObject& json);
};

struct TagSuggestResponse {
    std::optional<QStringList> tags;
    std::optional<bool> noAdditionalTagsNeeded;
    std::optional<bool> cached;

    static TagSuggestResponse fromJson(const QJsonObject& json);
};

} // namespace cadrel::app
