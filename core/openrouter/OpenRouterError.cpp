/*
 * Builds errors that hold their message both as text and as UTF-8 bytes, since what() returns a
 * pointer into bytes the object must own.
 */
#include "core/openrouter/OpenRouterError.h"

namespace cadrel::core {

OpenRouterError::OpenRouterError(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(m_message.toUtf8()) {}

OpenRouterError OpenRouterError::apiError(const QString& message) {
    return {Kind::apiError, message};
}

OpenRouterError OpenRouterError::missingKey() {
    return {Kind::missingKey, QStringLiteral("Add your OpenRouter API key in Settings → AI.")};
}

} // namespace cadrel::core
