#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {

class CachedPrompt;

namespace PromptPayload {

// The full create/update body of a cached prompt, built straight from its attributes so it never
// depends on the record decoding: always the eleven keys "title", "description" (absent as ""),
// "prompt", "outputType" (the raw value as stored), "output" (the stored JSON, null when there is
// none), "tags", "model" and "sourceUrl" (absent as ""), "favorite", "nsfw", "isDraft"; then the
// overrides on top. None, with the reason in `error`, when the stored output text is not JSON
// (sending null then would erase the service's sample output), or when the stored body cannot be
// read and the overrides bring none.
std::optional<QJsonObject> full(const CachedPrompt& prompt, const QJsonObject& overrides = {},
                                QString* error = nullptr);
// What the user is told when a change of this prompt is refused because its stored body cannot be
// read back.
QString unreadableText(const CachedPrompt& prompt);

} // namespace PromptPayload
} // namespace cadrel::core
