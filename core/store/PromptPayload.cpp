/*
 * Builds the JSON body that sends a cached prompt to the service. The two refusals come first, so
 * a body is built only from a readable text (or one the overrides bring) and a stored output that
 * parses. The user's message for an unreadable text is made separately.
 */
#include "core/store/PromptPayload.h"

#include "core/store/CachedPrompt.h"
#include "core/store/JsonText.h"

#include <QJsonArray>

namespace cadrel::core::PromptPayload {

QString unreadableText(const CachedPrompt& prompt) {
    // An untitled prompt is called "this prompt"; one titled Fox appears as “Fox”, in curly
    // quotes.
    const QString name = prompt.title().isEmpty() ? QStringLiteral("this prompt")
                                                  : QStringLiteral("\u201c%1\u201d").arg(prompt.title());
    return QStringLiteral("The text of %1 could not be read from the library file, so the change "
                          "was not saved. Restart Cadrel and try again.")
        .arg(name);
}

std::optional<QJsonObject> full(const CachedPrompt& prompt, const QJsonObject& overrides, QString* error) {
    // Sending the empty text in its place would erase the prompt on the service.
    if (!overrides.contains(QStringLiteral("prompt")) && !prompt.promptTextReadable()) {
        if (error)
            *error = unreadableText(prompt);
        return std::nullopt;
    }
    QJsonValue output = QJsonValue::Null;
    // With no stored output, the value stays JSON null and the key is still sent.
    if (const std::optional<QString>& stored = prompt.outputJSON()) {
        const std::optional<QJsonValue> value = JsonText::readValue(*stored);
        if (!value) {
            if (error)
                *error = QStringLiteral("The stored sample output of prompt %1 is not readable JSON.")
                             .arg(prompt.id());
            return std::nullopt;
        }
        output = *value;
    }
    QJsonObject body{
        {"title", prompt.title()},
        {"description", prompt.promptDescription().value_or(QString())},
        {"prompt", prompt.promptText()},
        {"outputType", prompt.outputTypeRaw()},
        {"output", output},
        {"tags", QJsonArray::fromStringList(prompt.tags())},
        {"model", prompt.model().value_or(QString())},
        {"sourceUrl", prompt.sourceUrl().value_or(QString())},
        {"favorite", prompt.favorite()},
        {"nsfw", prompt.nsfw()},
        {"isDraft", prompt.isDraft()},
    };
    // Runs last because insert() replaces the value of a key already there: an overriding "prompt"
    // displaces the text read above, which may have been unreadable. A key outside the eleven is
    // added.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

} // namespace cadrel::core::PromptPayload
