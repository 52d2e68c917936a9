#pragma once

#include "app/common/SuggestImprovementsResult.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// The service's answers to the editor's AI requests (the suggestions' answer is shared with the
// detail view). Every key may be missing; a key of the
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

struct TagSuggestResponse {
    std::optional<QStringList> tags;
    std::optional<bool> noAdditionalTagsNeeded;
    std::optional<bool> cached;

    static TagSuggestResponse fromJson(const QJsonObject& json);
};

} // namespace cadrel::app
