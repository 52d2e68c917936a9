#pragma once

#include "core/ai/EvaluationResult.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::core {
class AIServiceRequest;
} // namespace cadrel::core

namespace cadrel::app {

// The state of one evaluation and the rules of how it is shown, apart from the widgets.
struct Evaluation {
    enum class Band { orange, yellow, green };

    bool loading = true;
    std::optional<QString> error;
    std::optional<core::EvaluationResult> result;

    static QString failureText();
    static QString signInText();

    // Asks the service to grade the text; every failure ends in the one failure text (or, without
    // a token, the sign-in request). Never throws.
    static QCoro::Task<Evaluation> run(core::AIServiceRequest& ai, QString promptText);

    // Orange below 60, yellow from 60 to 79, green from 80.
    static Band band(qint64 score);
    // The bar's fill out of 100; the number beside it stays the score as received.
    static int barValue(qint64 score);
    // A rewrite is offered when it is not empty and not canonically equal to the current text.
    static bool offersRewrite(const QString& rewrite, const QString& currentText);
};

} // namespace cadrel::app
