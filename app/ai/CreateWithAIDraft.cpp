/*
 * Turns a brief into a stored prompt in two requests. The brief's JSON is posted to the draft
 * path, the raw answer is parsed and read leniently into a draft, and the draft becomes the
 * payload that is created and cached. A badly typed member costs only its own value, while an
 * answer that is not JSON ends the run with a failure text.
 */
#include "app/ai/CreateWithAIDraft.h"

#include "app/ai/AIToolBodies.h"
#include "core/api/DecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace cadrel::app {
namespace {

QString stringMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// All or nothing: ["a", 3] gives no tags at all, not just "a".
QStringList stringList(const QJsonValue& value) {
    if (!value.isArray())
        return {};
    QStringList list;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString())
            return {};
        list.append(entry.toString());
    }
    return list;
}

QJsonValue parsed(const QByteArray& answer) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError)
        throw core::DecodingError(QStringLiteral("The answer is not JSON: %1").arg(error.errorString()));
    // An array is passed on as it is; read() then answers with the fallback title and empty
    // members.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

} // namespace

bool CreateWithAIDraft::canGenerate(const QString& goal) {
    for (const QChar c : goal) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return true;
    }
    return false;
}

QJsonObject CreateWithAIDraft::requestBody(const Brief& brief) {
    return {{"goal", brief.goal},       {"audience", brief.audience},
            {"context", brief.context}, {"outputType", core::OutputTypes::rawValue(brief.outputType)},
            {"tone", brief.tone},       {"constraints", brief.constraints}};
}

// For example, {"title": 5, "tags": ["a"]} gives the fallback title, empty texts and the one tag
// "a".
CreateWithAIDraft::Draft CreateWithAIDraft::read(const QJsonValue& answer) {
    if (!answer.isObject())
        return {AIToolBodies::fallbackTitle(), {}, {}, {}};
    const QJsonObject object = answer.toObject();
    const QJsonValue title = object.value(QLatin1String("title"));
    return {title.isString() ? title.toString() : AIToolBodies::fallbackTitle(),
            stringMember(object, "promptText"), stringMember(object, "description"),
            stringList(object.value(QLatin1String("tags")))};
}

// The answer names the text "promptText", but the create request carries it as "prompt".
QJsonObject CreateWithAIDraft::createPayload(const Draft& draft, core::OutputType outputType) {
    return {{"title", draft.title},
            {"description", draft.description},
            {"prompt", draft.promptText},
            {"outputType", core::OutputTypes::rawValue(outputType)},
            {"tags", QJsonArray::fromStringList(draft.tags)},
            {"isDraft", false}};
}

QString CreateWithAIDraft::fallbackFailure() {
    return QStringLiteral("Failed to generate draft");
}

QCoro::Task<AIToolRun::Outcome<qint64>>
CreateWithAIDraft::generate(AIServices services, QJsonObject requestBody,
                            std::function<core::OutputType()> outputType) {
    // Declared outside the try because creation starts after it: only posting, parsing and
    // building the payload are turned into a failure here.
    QJsonObject payload;
    try {
        const QByteArray answer =
            co_await services.ai.postRaw(AIToolBodies::draftPath, std::move(requestBody), fallbackFailure());
        payload = createPayload(read(parsed(answer)), outputType());
    } catch (...) {
        // Index 1 of the outcome holds the failure text, index 0 the created id.
        co_return AIToolRun::Outcome<qint64>(std::in_place_index<1>,
                                             core::failureMessage(std::current_exception()));
    }
    co_return co_await AIToolRun::createAndCache(services, std::move(payload));
}

} // namespace cadrel::app
