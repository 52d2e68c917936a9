#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// Scores from 0 to 100 as the service gives them (a value outside that range is kept).
struct EvaluationScores {
    qint64 clarity = 0;
    qint64 specificity = 0;
    qint64 safety = 0;

    friend bool operator==(const EvaluationScores&, const EvaluationScores&) = default;
};

// The service's grading of a prompt. Every key is required; a score must be a whole number.
struct EvaluationResult {
    EvaluationScores scores;
    // In the order received, duplicates included.
    QStringList failureModes;
    QString recommendedPromptText;

    // None when a key is missing, null or of the wrong type.
    static std::optional<EvaluationResult> fromJson(const QJsonObject& json);

    friend bool operator==(const EvaluationResult&, const EvaluationResult&) = default;
};

} // namespace cadrel::core
