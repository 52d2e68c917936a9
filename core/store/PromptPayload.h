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
// overrides on top. None, with the reason in `error`, when the stored output text is not JSON:
// sending null then would erase the service's sample output.
std::optional<QJsonObject> full(const CachedPrompt& prompt, const QJsonObject& overrides = {},
                                QString* error = nullptr);

} // namespace PromptPayload
} // namespace cadrel::core
