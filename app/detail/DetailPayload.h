#pragma once

#include <QJsonObject>
#include <QString>

namespace cadrel::core {
class CachedPrompt;
}

namespace cadrel::app {

// The bodies the detail view sends for its prompt.
namespace DetailPayload {

// The starter-template body: "title" ("Untitled template" for the empty title, blanks kept),
// "description" ("" when absent), "promptText", "outputType" (raw), "tags".
QJsonObject templateBody(const core::CachedPrompt& prompt);

// The body with a markdown image reference to `address` on a line of its own at its end.
QString withImage(const QString& body, const QString& address);

} // namespace DetailPayload
} // namespace cadrel::app
