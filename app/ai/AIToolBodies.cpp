/*
 * Turns the inputs of the AI tools into JSON request bodies, and a decoded draft into the payload
 * that creates a prompt. The functions keep no state; only newPrompt() can decline to give a
 * result.
 */
#include "app/ai/AIToolBodies.h"

#include "core/ai/DraftResponse.h"
#include "core/store/CachedPrompt.h"

#include <QJsonArray>

namespace cadrel::app {

QString AIToolBodies::fallbackTitle() {
    return QStringLiteral("Drafted prompt");
}

QJsonObject AIToolBodies::suggest(const QString& promptText) {
    return {{"promptText", promptText}};
}

QJsonObject AIToolBodies::draft(const QString& goal, const QString& audience, const QString& tone) {
    // The tab asks for goal, audience and tone only; the rest of the brief is left empty.
    return {{"goal", goal},         {"audience", audience}, {"context", QString()},
            {"outputType", "text"}, {"tone", tone},         {"constraints", QString()}};
}

// Missing optional values go out as empty strings, so all five keys are present in every request.
QJsonObject AIToolBodies::enrich(const core::CachedPrompt& prompt) {
    return {{"title", prompt.title()},
            {"description", prompt.promptDescription().value_or(QString())},
            {"promptText", prompt.promptText()},
            {"outputType", prompt.outputTypeRaw()},
            {"outputText", prompt.outputJSON().value_or(QString())}};
}

QJsonObject AIToolBodies::variants(const QString& promptText) {
    return {{"prompt", promptText}, {"count", variantCount}};
}

std::optional<QJsonObject> AIToolBodies::newPrompt(const core::DraftResponse& draft) {
    if (!draft.promptText)
        return std::nullopt;
    // The fallback title replaces only an absent title; one that is present but empty is kept as
    // it is.
    QJsonObject payload{
        {"title", draft.title.value_or(fallbackTitle())}, {"prompt", *draft.promptText}, {"isDraft", false}};
    // Unlike the title, absent tags and an absent description get no key at all, while an empty
    // tag list is sent as an empty array.
    if (draft.tags)
        payload.insert("tags", QJsonArray::fromStringList(*draft.tags));
    if (draft.description)
        payload.insert("description", *draft.description);
    return payload;
}

} // namespace cadrel::app
