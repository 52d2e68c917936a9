/*
 * Reads a grading from JSON, all or nothing. Each helper checks one part and returns none at the
 * first value that does not fit, and fromJson builds the result only when every part was read.
 */
#include "core/ai/EvaluationResult.h"

#include <QJsonArray>

#include <cmath>

namespace cadrel::core {
namespace {

// 87 and 87.0 are accepted; 87.5, the string "87" and a missing key give none.
std::optional<qint64> wholeNumber(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer holds every whole number; no score comes near.
    if (std::floor(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<EvaluationScores> readScores(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const auto clarity = wholeNumber(json, "clarity");
    const auto specificity = wholeNumber(json, "specificity");
    const auto safety = wholeNumber(json, "safety");
    if (!clarity || !specificity || !safety)
        return std::nullopt;
    return EvaluationScores{*clarity, *specificity, *safety};
}

// An empty array is a valid, empty list, but a single entry that is not a string refuses the whole
// list.
std::optional<QStringList> texts(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        list.append(entry.toString());
    }
    return list;
}

} // namespace

// The parts are read first and judged together; dereferencing the optionals is valid only after
// that check.
std::optional<EvaluationResult> EvaluationResult::fromJson(const QJsonObject& json) {
    const auto grades = readScores(json.value(QLatin1String("scores")));
    const auto failureModes = texts(json.value(QLatin1String("failureModes")));
    const QJsonValue rewrite = json.value(QLatin1String("recommendedPromptText"));
    if (!grades || !failureModes || !rewrite.isString())
        return std::nullopt;
    return EvaluationResult{*grades, *failureModes, rewrite.toString()};
}

} // namespace cadrel::core
