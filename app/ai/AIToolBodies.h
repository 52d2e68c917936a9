#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace cadrel::core {
class CachedPrompt;
struct DraftResponse;
} // namespace cadrel::core

namespace cadrel::app {

// The request bodies of the AI tools sheet's tabs and the payload that turns a draft into a new
// prompt. Values go out as they stand: nothing is trimmed or checked first.
struct AIToolBodies {
    static constexpr const char* suggestPath = "api/prompts/suggest";
    static constexpr const char* draftPath = "api/ai/draft-prompt";
    static constexpr const char* enrichPath = "api/ai/enrich-prompt";
    static constexpr const char* variantsPath = "api/ai/variants";
    static constexpr int variantCount = 3;

    static QJsonObject suggest(const QString& promptText);
    static QJsonObject draft(const QString& goal, const QString& audience, const QString& tone);
    static QJsonObject enrich(const core::CachedPrompt& prompt);
    static QJsonObject variants(const QString& promptText);
    // The create payload of a drafted prompt; none when the draft has no prompt text.
    static std::optional<QJsonObject> newPrompt(const core::DraftResponse& draft);
    // The title a draft without one is created with.
    static QString fallbackTitle();
};

} // namespace cadrel::app
