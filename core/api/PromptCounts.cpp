/*
 * Turns the five sidebar counters into JSON and back, giving either a whole PromptCounts or none.
 */
#include "core/api/PromptCounts.h"

#include "core/models/JsonCoding.h"

namespace cadrel::core {

std::optional<PromptCounts> PromptCounts::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject object;
    PromptCounts counts;
    // The chain stops at the first check that fails; a half-filled counts is then dropped with the
    // function and never reaches the caller.
    if (!JsonCoding::object(value, object, error, QStringLiteral("PromptCounts")) ||
        !JsonCoding::requiredInteger(object, QStringLiteral("pinned"), counts.pinned, error) ||
        !JsonCoding::requiredInteger(object, QStringLiteral("favorites"), counts.favorites, error) ||
        !JsonCoding::requiredInteger(object, QStringLiteral("drafts"), counts.drafts, error) ||
        !JsonCoding::requiredInteger(object, QStringLiteral("shared"), counts.shared, error) ||
        !JsonCoding::requiredInteger(object, QStringLiteral("archived"), counts.archived, error))
        return std::nullopt;
    return counts;
}

// Writes the same five key names that fromJson demands, so a key renamed in one must be renamed in
// the other.
QJsonObject PromptCounts::toJson() const {
    return QJsonObject{{QStringLiteral("pinned"), pinned},
                       {QStringLiteral("favorites"), favorites},
                       {QStringLiteral("drafts"), drafts},
                       {QStringLiteral("shared"), shared},
                       {QStringLiteral("archived"), archived}};
}

} // namespace cadrel::core
