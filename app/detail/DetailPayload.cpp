/*
 * Builds the template's JSON object from a cached prompt, and body text with an image reference
 * appended.
 */
#include "app/detail/DetailPayload.h"

#include "core/store/CachedPrompt.h"

#include <QJsonArray>

namespace cadrel::app::DetailPayload {

QJsonObject templateBody(const core::CachedPrompt& prompt) {
    return {
        {"title", prompt.title().isEmpty() ? QStringLiteral("Untitled template") : prompt.title()},
        {"description", prompt.promptDescription().value_or(QString())},
        {"promptText", prompt.promptText()},
        {"outputType", prompt.outputTypeRaw()},
        {"tags", QJsonArray::fromStringList(prompt.tags())},
    };
}

QString withImage(const QString& body, const QString& address) {
    // Body "a" and address "u" give "a\n![](u)\n"; the first newline ends the body's last line.
    return body + QStringLiteral("\n![](") + address + QStringLiteral(")\n");
}

} // namespace cadrel::app::DetailPayload
