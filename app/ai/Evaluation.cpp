/*
 * Posts a prompt for grading and turns the reply or the exception into one Evaluation value, and
 * holds the rules that map scores and rewrites to what a view shows. The functions are static and
 * share no state, so a view can call the rules on their own.
 */
#include "app/ai/Evaluation.h"

#include "core/ai/AIServiceRequest.h"
#include "core/api/APIError.h"

#include <QCoreApplication>

#include <algorithm>

namespace cadrel::app {

QString Evaluation::failureText() {
    return QCoreApplication::translate("Evaluation", "Couldn't evaluate prompt. Try again in a moment.");
}

QString Evaluation::signInText() {
    return QCoreApplication::translate("Evaluation", "Sign in to evaluate prompts.");
}

QCoro::Task<Evaluation> Evaluation::run(core::AIServiceRequest& ai, QString promptText) {
    Evaluation outcome;
    // Cleared before the request, so success and both catch branches return a finished state.
    outcome.loading = false;
    QJsonObject body;
    body.insert(QStringLiteral("promptText"), promptText);
    try {
        outcome.result = co_await ai.post<core::EvaluationResult>(QStringLiteral("api/ai/evaluate"), body);
    } catch (const core::APIError& error) {
        outcome.error = error.kind() == core::APIError::Kind::unauthorized ? signInText() : failureText();
    } catch (const std::exception&) {
        // The service's own status and text are not shown here.
        outcome.error = failureText();
    }
    co_return outcome;
}

Evaluation::Band Evaluation::band(qint64 score) {
    if (score < 60)
        return Band::orange;
    return score < 80 ? Band::yellow : Band::green;
}

int Evaluation::barValue(qint64 score) {
    // Clamped before the cast, because a 64-bit score may not fit an int: -5 gives 0 and 250 gives
    // 100.
    return static_cast<int>(std::clamp<qint64>(score, 0, 100));
}

bool Evaluation::offersRewrite(const QString& rewrite, const QString& currentText) {
    // Form C makes "é" as one code point equal to "e" with a combining accent, so such a rewrite
    // is no change. Case and whitespace still count.
    return !rewrite.isEmpty() && rewrite.normalized(QString::NormalizationForm_C) !=
                                     currentText.normalized(QString::NormalizationForm_C);
}

} // namespace cadrel::app
