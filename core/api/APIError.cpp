/*
 * Builds the client's error values through named factories that fix each kind's message and
 * status, then derives the user's text and the optional status from the kind.
 */
#include "core/api/APIError.h"

namespace cadrel::core {

// m_what is filled by errorDescription(), which reads m_kind and m_message, so those two must stay
// declared before it; storing the UTF-8 bytes lets what() hand out a pointer without allocating.
APIError::APIError(Kind kind, QString message, int statusCode)
    : m_kind(kind), m_message(std::move(message)), m_statusCode(statusCode),
      m_what(errorDescription().toUtf8()) {}

APIError APIError::networkError(const QString& message) {
    return {Kind::networkError, message, 0};
}

APIError APIError::serverError(const QString& message, int statusCode) {
    return {Kind::serverError, message, statusCode};
}

APIError APIError::conflict(const QString& message) {
    return {Kind::conflict, message, 409};
}

APIError APIError::invalidURL() {
    return {Kind::invalidURL, {}, 0};
}

APIError APIError::unauthorized() {
    return {Kind::unauthorized, {}, 401};
}

QString APIError::errorDescription() const {
    switch (m_kind) {
    case Kind::invalidURL:
        return QStringLiteral("Invalid URL");
    case Kind::unauthorized:
        return QStringLiteral("Session expired");
    case Kind::networkError:
    case Kind::serverError:
    case Kind::conflict:
        break;
    }
    return m_message;
}

// The 0 that networkError and invalidURL store is a filler and comes out as nullopt, while
// unauthorized() yields 401.
std::optional<int> APIError::statusCode() const {
    switch (m_kind) {
    case Kind::serverError:
    case Kind::conflict:
    case Kind::unauthorized:
        return m_statusCode;
    case Kind::networkError:
    case Kind::invalidURL:
        break;
    }
    return std::nullopt;
}

bool APIError::operator==(const APIError& other) const {
    return m_kind == other.m_kind && m_message == other.m_message && statusCode() == other.statusCode();
}

} // namespace cadrel::core
