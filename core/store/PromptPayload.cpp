#include "core/store/PromptPayload.h"

#include "core/store/CachedPrompt.h"
#include "core/store/JsonText.h"

#include <QJsonArray>

namespace cadrel::core::PromptPayload {

std::optional<QJsonObject> full(const CachedPrompt& prompt, const QJsonObject& overrides, QString* error) {
    QJsonValue output = QJsonValue::Null;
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
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        body.insert(it.key(), it.value());
    return body;
}

} // namespace cadrel::core::PromptPayload
