#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// The service's review of a prompt; every key may be missing.
struct SuggestImprovementsResult {
    std::optional<QStringList> issues;
    std::optional<QStringList> suggestions;
    std::optional<QString> improved;
    std::optional<bool> noChangesNeeded;
    std::optional<qint64> remaining;
    std::optional<bool> cached;

    // None when a present key has the wrong type.
    static std::optional<SuggestImprovementsResult> fromJson(const QJsonObject& object);

    friend bool operator==(const SuggestImprovementsResult&, const SuggestImprovementsResult&) = default;
};

} // namespace cadrel::app
