#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {
class CachedPrompt;
}

namespace cadrel::app {

// The bodies the detail view sends for its prompt.
namespace DetailPayload {

// The full update body, built straight from the cached attributes so it never depends on the
// record decoding: always the eleven keys "title", "description" (absent as ""), "prompt",
// "outputType" (the raw value as stored), "output" (the stored JSON, null when there is none),
// "tags", "model" and "sourceUrl" (absent as ""), "favorite", "nsfw", "isDraft"; then the
// overrides on top. None, with the reason in `error`, when the stored output text is not JSON:
// sending null then would erase the service's sample output.
std::optional<QJsonObject> full(const core::CachedPrompt& prompt, const QJsonObject& overrides = {},
                                QString* error = nullptr);

// The starter-template body: "title" ("Untitled template" for the empty title, blanks kept),
// "description" ("" when absent), "promptText", "outputType" (raw), "tags".
QJsonObject templateBody(const core::CachedPrompt& prompt);

// The body with a markdown image reference to `address` on a line of its own at its end.
QString withImage(const QString& body, const QString& address);

} // namespace DetailPayload
} // namespace cadrel::app
