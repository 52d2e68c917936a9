#pragma once

#include "app/ai/AIServices.h"
#include "app/ai/AIToolRun.h"
#include "core/models/OutputType.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>

namespace cadrel::app {

// The rules of Create with AI apart from its sheet: the brief sent to the draft endpoint, the
// loose reading of its answer and the new prompt's payload.
struct CreateWithAIDraft {
    struct Brief {
        QString goal;
        QString audience;
        QString tone;
        core::OutputType outputType = core::OutputType::markdown;
        QString context;
        QString constraints;
    };

    // What the answer gave, with a fallback for every member that is missing or of another type.
    struct Draft {
        QString title;
        QString promptText;
        QString description;
        QStringList tags;

        friend bool operator==(const Draft&, const Draft&) = default;
    };

    // A goal with something besides spaces and tabs; line breaks count as content.
    static bool canGenerate(const QString& goal);
    // All six members, always, exactly as typed.
    static QJsonObject requestBody(const Brief& brief);
    // "Drafted prompt" when the title is not a string (or the answer not an object); empty texts
    // and no tags for the rest.
    static Draft read(const QJsonValue& answer);
    // The output type is the sheet's choice, never the answer's.
    static QJsonObject createPayload(const Draft& draft, core::OutputType outputType);
    static QString fallbackFailure();

    // Sends the brief's request body, then creates and caches the drafted prompt; the created
    // prompt's id or the failure's text. The output type is read when the draft arrives, so a
    // change made meanwhile is kept.
    static QCoro::Task<AIToolRun::Outcome<qint64>> generate(AIServices services, QJsonObject requestBody,
                                                            std::function<core::OutputType()> outputType);
};

} // namespace cadrel::app
