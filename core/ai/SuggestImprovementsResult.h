#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// The service's review of one prompt text: what is wrong with it, what to change, and optionally
// a rewritten text.
struct SuggestImprovementsResult {
    std::optional<QStringList> issues;
    std::optional<QStringList> suggestions;
    std::optional<QString> improved;
    std::optional<bool> noChangesNeeded;
    // Suggestion requests the user has left in the current hour.
    std::optional<qint64> remaining;
    // The service answered from its cache.
    std::optional<bool> cached;

    // None when a present key has the wrong type.
    static std::optional<SuggestImprovementsResult> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    friend bool operator==(const SuggestImprovementsResult&, const SuggestImprovementsResult&) = default;
};

} // namespace cadrel::core
